// The main window's own sizes: those the skin does not give, and the places its controls have
// before the first layout pass (a control whose anchor is missing stays there).
#pragma once

namespace mainfrm {

// The window, and the smallest it may get when the backdrop picture is smaller.
inline constexpr int kFormWidth = 800, kFormHeight = 600;
// A double-click this far from the top (1 to this, inclusive) toggles maximise and restore.
inline constexpr int kCaptionBarHeight = 28;

// Pictures stored with the window or shown in it.
inline constexpr int kLogoSize = 20;    // LogoImage
inline constexpr int kIconSize = 16;    // URLIcoImg, SearchIcoImg, StatusImg
inline constexpr int kEditHeight = 18;  // URLEdt, SearchEdt
inline constexpr int kLabelHeight = 16;  // StatusBarLabel, side_Label
inline constexpr int kCaptionHeight = 20;  // CaptionLabel

// Buttons before the skin sizes them.
inline constexpr int kSysBtnWidth = 40, kSysBtnHeight = 30;
inline constexpr int kMenuBtnWidth = 40, kMenuBtnHeight = 24;
inline constexpr int kToolBtnSize = 32;
inline constexpr int kBoxBtnWidth = 28, kBoxBtnHeight = 28;  // gobtn, searchbtn
inline constexpr int kSmallBtnSize = 20;                      // status-bar toggles, move buttons
inline constexpr int kIcoBtnWidth = 60, kIcoBtnHeight = 24;    // ADKillBut, the online pair, add/delete

// The boxes of the toolbar before the skin places them.
inline constexpr int kFrameHeight = 30;
inline constexpr int kSearchFrameWidth = 220;
// The favourites side panel's width when shown.
inline constexpr int kSidePanelWidth = 200;

}  // namespace mainfrm
