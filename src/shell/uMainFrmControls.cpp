// TMainFrm: the window's controls (names, kinds, hints, captions and first states), the lookup
// of anchors by name, and the caption bar's buttons, dragging and double-click.
#include <algorithm>
#include <initializer_list>

#include "platform/rtl/Strings.h"
#include "platform/rtl/System.h"
#include "shell/uMainFrm.h"
#include "shell/uMainFrmSizes.h"

using namespace mainfrm;

namespace {

// Strictly inside: a point on the edge does not count.
bool IsInRect(int x, int y, const vcl::TRect& r) { return r.Left < x && x < r.Right && r.Top < y && y < r.Bottom; }

}  // namespace

// ---- controls ----------------------------------------------------------------------------------

void TMainFrm::CreateControls() {
  const vcl::TRect area = vcl::WorkArea();
  SetBounds(area.Left + std::max(0, (area.Width() - kFormWidth) / 2),
            area.Top + std::max(0, (area.Height() - kFormHeight) / 2), kFormWidth, kFormHeight);
  SetMinSize(kFormWidth, kFormHeight);
  OnCanResize = [this](vcl::TObject*, int& w, int& h, bool& resize) { FormCanResize(w, h, resize); };
  OnResize = [this](vcl::TObject* sender) { FormResized(sender); };
  OnActivate = [this](vcl::TObject*) { FormActivate(); };

  SkinPanel = &Make<TSkinPanel>(this);
  SkinPanel->SetName("SkinPanel");
  SkinPanel->SetColor(vcl::clWhite);
  SkinPanel->SetPanelStyle(spsMain);
  SkinPanel->TopBorderColor = SkinPanel->BottomBorderColor = SkinPanel->LeftBorderColor =
      SkinPanel->RightBorderColor = TSkinPanel::kBorderColor;
  SkinPanel->SetBounds(0, 0, Width(), Height());
  SkinPanel->SetAlign(vcl::alClient);
  m_Components.push_back(SkinPanel);

  // Every other control lies on the backdrop, in its coordinates, in the order of m_Components.
  auto add = [this]<class T>(T*& field, const char* name, int left, int top, int width, int height) -> T& {
    field = &SkinPanel->Make<T>();
    field->SetName(name);
    field->SetBounds(left, top, width, height);
    m_Components.push_back(field);
    return *field;
  };
  auto button = [&add]<class T>(T*& field, const char* name, int left, int top, int width, int height,
                                const char* hint) -> T& {
    T& b = add(field, name, left, top, width, height);
    if constexpr (requires { b.SetCaptionShow(false); }) b.SetCaptionShow(false);
    if (*hint) {
      b.SetHint(hint);
      b.SetShowHint(true);
    }
    return b;
  };

  // Caption bar.
  add(CaptionLabel, "CaptionLabel", 286, 9, 217, kCaptionHeight).SetCaption(SHELL_CAPTION);
  add(LogoImage, "LogoImage", 5, 5, kLogoSize, kLogoSize).SetPicture(ResPicture("logo"));
  const int sysTop = 1, sysRight = kFormWidth - 1;
  button(closebtn, "closebtn", sysRight - kSysBtnWidth, sysTop, kSysBtnWidth, kSysBtnHeight, "关闭");
  button(maxbtn, "maxbtn", sysRight - 2 * kSysBtnWidth, sysTop, kSysBtnWidth, kSysBtnHeight, "最大化");
  button(resbtn, "resbtn", sysRight - 2 * kSysBtnWidth, sysTop, kSysBtnWidth, kSysBtnHeight, "还原").Hide();
  button(minbtn, "minbtn", sysRight - 3 * kSysBtnWidth, sysTop, kSysBtnWidth, kSysBtnHeight, "最小化");
  button(feedbackbtn, "feedbackbtn", sysRight - 5 * kSysBtnWidth, sysTop, kSysBtnWidth, kSysBtnHeight, "意见反馈");
  button(skinbtn, "skinbtn", sysRight - 4 * kSysBtnWidth, sysTop, kSysBtnWidth, kSysBtnHeight, "换肤");

  // Menu bar.
  int menuLeft = 30;
  for (auto [field, name, caption] : {std::tuple{&filemenubtn, "filemenubtn", "文件"},
                                      std::tuple{&viewmemubtn, "viewmemubtn", "查看"},
                                      std::tuple{&favoritesmemubtn, "favoritesmemubtn", "收藏"},
                                      std::tuple{&collectionmemubtn, "collectionmemubtn", "推荐"},
                                      std::tuple{&toolmenubtn, "toolmenubtn", "工具"},
                                      std::tuple{&helpmenubtn, "helpmenubtn", "帮助"}}) {
    TLumoMemuButton& b = add(*field, name, menuLeft, 4, kMenuBtnWidth, kMenuBtnHeight);
    b.SetCaption(caption);
    b.SetAlignment(taCenter);  // the caption sits in the middle of the hover box
    menuLeft += kMenuBtnWidth;
  }

  // Toolbar. The captions and the skin's hints come with the skin.
  int toolLeft = 8;
  for (auto [field, name] : {std::pair{&backbtn, "backbtn"}, std::pair{&forwardbtn, "forwardbtn"},
                             std::pair{&stopbtn, "stopbtn"}, std::pair{&refreshbtn, "refreshbtn"},
                             std::pair{&homebtn, "homebtn"}}) {
    button(*field, name, toolLeft, 68, kToolBtnSize, kToolBtnSize, "");
    toolLeft += kToolBtnSize + 2;
  }
  button(favoritebtn, "favoritebtn", kFormWidth - 76, 68, kToolBtnSize, kToolBtnSize, "");
  button(clearbtn, "clearbtn", kFormWidth - 42, 68, kToolBtnSize, kToolBtnSize, "");
  // Nothing to go back or forward to until a page says so.
  backbtn->SetEnabled(false);
  forwardbtn->SetEnabled(false);

  // Address box: the frame first, so that its parts lie above it.
  const int urlLeft = toolLeft + 6, urlWidth = kFormWidth - kSearchFrameWidth - 88 - urlLeft;
  add(urlframe, "urlframe", urlLeft, 69, urlWidth, kFrameHeight);
  add(URLIcoImg, "URLIcoImg", urlLeft + 9, 76, kIconSize, kIconSize);
  add(URLEdt, "URLEdt", urlLeft + 30, 76, urlWidth - 30 - 2 * kBoxBtnWidth, kEditHeight).SetBorder(false);
  button(dropdownbtn, "dropdownbtn", urlLeft + urlWidth - kBoxBtnWidth - 18 - 1, 70, 18, kBoxBtnHeight, "");
  button(gobtn, "gobtn", urlLeft + urlWidth - kBoxBtnWidth - 1, 70, kBoxBtnWidth, kBoxBtnHeight, "");

  // Search box.
  const int searchLeft = kFormWidth - 84 - kSearchFrameWidth;
  add(searchframe, "searchframe", searchLeft, 69, kSearchFrameWidth, kFrameHeight);
  add(SearchIcoImg, "SearchIcoImg", searchLeft + 4, 76, kIconSize, kIconSize);
  add(SearchEdt, "SearchEdt", searchLeft + 40, 76, kSearchFrameWidth - 69, kEditHeight).SetBorder(false);
  button(searchselbtn, "searchselbtn", searchLeft + 21, 70, 14, kBoxBtnHeight, "");
  button(searchbtn, "searchbtn", searchLeft + kSearchFrameWidth - kBoxBtnWidth - 1, 70, kBoxBtnWidth, kBoxBtnHeight,
         "");

  // Tab strip.
  add(TabBackgroundPanel, "TabBackgroundPanel", 1, 32, kFormWidth - 2, 32);
  button(AddTabBut, "AddTabBut", 6, 38, 24, 24, "").OnClick = [this](vcl::TObject* s) { AddTabButClick(s); };
  button(leftmovebtn, "leftmovebtn", kFormWidth - 50, 38, kSmallBtnSize, 24, "").SetEnabled(false);
  button(rightmovebtn, "rightmovebtn", kFormWidth - 28, 38, kSmallBtnSize, 24, "").SetEnabled(false);
  leftmovebtn->OnClick = [this](vcl::TObject* s) { leftmovebtnClick(s); };
  rightmovebtn->OnClick = [this](vcl::TObject* s) { rightmovebtnClick(s); };

  // Page area.
  add(URLPageControl, "URLPageControl", 1, 132, kFormWidth - 2, kFormHeight - 158);

  // Favourites side panel, hidden with its parts until the favourites show it.
  add(FavoritesFinishingPanel, "FavoritesFinishingPanel", 1, 132, kSidePanelWidth, kFormHeight - 158).Hide();
  button(side_favorite_But, "side_favorite_But", 7, 142, 24, 24, "").Hide();
  button(HideSideBut, "HideSideBut", kSidePanelWidth - 24, 137, kSmallBtnSize, kSmallBtnSize, "").Hide();
  button(addfavoritesbut, "addfavoritesbut", 41, 167, kIcoBtnWidth, kIcoBtnHeight, "").SetCaption("添加");
  button(delfavoritesbut, "delfavoritesbut", 111, 167, kIcoBtnWidth, kIcoBtnHeight, "").SetCaption("删除");
  for (TLumoIcoButton* b : {addfavoritesbut, delfavoritesbut}) {
    b->SetCaptionShow(true);
    b->Hide();
  }
  add(favoriteview, "favoriteview", 36, 194, kSidePanelWidth - 37, kFormHeight - 158 - 62).Hide();
  add(side_Label, "side_Label", 41, 138, kSidePanelWidth - 80, kLabelHeight).Hide();
  button(FavoritesShowBut, "FavoritesShowBut", 6, 106, 86, 24, "");

  // Status bar.
  const int statusTop = kFormHeight - kIconSize - 6;
  add(StatusImg, "StatusImg", 5, statusTop, kIconSize, kIconSize).SetPicture(ResPicture("status"));
  add(StatusBarLabel, "StatusBarLabel", 25, kFormHeight - kLabelHeight - 6, 500, kLabelHeight);
  TLumoIcoButton& ad = button(ADKillBut, "ADKillBut", kFormWidth - 104, kFormHeight - 23, kIcoBtnWidth, kSmallBtnSize,
                           "广告过滤");
  ad.SetCaption("0");
  ad.SetCaptionShow(true);
  const int toggleTop = kFormHeight - 23;
  button(curpagebtn, "curpagebtn", kFormWidth - 24, toggleTop, kSmallBtnSize, kSmallBtnSize, "新标签：后台显示").Hide();
  button(newpagebtn, "newpagebtn", kFormWidth - 24, toggleTop, kSmallBtnSize, kSmallBtnSize, "新标签：前台显示");
  button(soundnobtn, "soundnobtn", kFormWidth - 46, toggleTop, kSmallBtnSize, kSmallBtnSize, "网页声音：禁止").Hide();
  button(soundyesbtn, "soundyesbtn", kFormWidth - 46, toggleTop, kSmallBtnSize, kSmallBtnSize, "网页声音：开启");

  // Online favourites state.
  TLumoIcoButton& online = button(onlinebtn, "onlinebtn", 515, 6, kIcoBtnWidth, kSmallBtnSize, "");
  online.SetCaption("已登录");
  online.SetCaptionShow(true);
  online.Hide();
  TLumoIcoButton& offline = button(offlinebtn, "offlinebtn", 515, 6, kIcoBtnWidth, kSmallBtnSize, "尚未登录网络收藏夹");
  offline.SetCaption("未登录");
  offline.SetCaptionShow(true);

  // The caption bar's buttons.
  closebtn->OnClick = [this](vcl::TObject*) { Close(); };
  maxbtn->OnClick = [this](vcl::TObject*) { maxbtnClick(); };
  resbtn->OnClick = [this](vcl::TObject*) { resbtnClick(); };
  minbtn->OnClick = [this](vcl::TObject*) { Minimize(); };
  LogoImage->OnDblClick = [this](vcl::TObject*) { Close(); };

  // Dragging: the backdrop and the tab strip's background, and, so that a drag by the caption
  // text does not die at the first button-up, the caption label too.
  for (vcl::TControl* c : std::initializer_list<vcl::TControl*>{SkinPanel, TabBackgroundPanel, CaptionLabel}) {
    c->OnMouseDown = [this, c](vcl::TObject*, vcl::TMouseButton b, vcl::TShiftState, int x, int y) {
      if (c == CaptionLabel) ReleaseFolderButtons();
      m_MouseY = y + c->OriginIn(SkinPanel).Y;
      if (b == vcl::mbLeft) {
        OldMouseX = x;
        OldMouseY = y;
      }
    };
    c->OnMouseMove = [this, c](vcl::TObject*, vcl::TShiftState shift, int x, int y) {
      const vcl::TPoint o = c->OriginIn(SkinPanel);
      m_MouseX = x + o.X;
      m_MouseY = y + o.Y;
      if (OldMouseX == -1 || OldMouseY == -1) return;
      g_TitleRect = vcl::TRect{0, 0, Width(), Height()};
      DragForm(x, y, shift);
    };
    c->OnMouseUp = [this](vcl::TObject*, vcl::TMouseButton, vcl::TShiftState, int, int) {
      OldMouseX = -1;
      OldMouseY = -1;
    };
  }
  // A double-click on the caption bar toggles maximise and restore.
  for (vcl::TControl* c : std::initializer_list<vcl::TControl*>{SkinPanel, CaptionLabel})
    c->OnDblClick = [this](vcl::TObject*) {
      if (m_MouseY > 0 && m_MouseY <= kCaptionBarHeight) vcl::SendMessage(Handle(), WM_MSG_FORMMAXMIN);
    };

  BindNavigationHandlers();
}

vcl::TControl* TMainFrm::GetrelyControl(std::string_view sControlName) const {
  const std::string name = rtl::Trim(sControlName);
  if (name.empty()) return nullptr;
  for (vcl::TControl* c : m_Components)
    if (rtl::SameTextAscii(rtl::Trim(c->Name()), name)) return c;
  return nullptr;
}

std::string TMainFrm::SetCaption(const std::string& sCaption) { return sCaption; }

void TMainFrm::SetCaptionText(const std::string& text) {
  CaptionLabel->SetCaption(SetCaption(text));
  vcl::TForm::SetCaption(text);
  if (vcl::Application) vcl::Application->Title = text;
}

void TMainFrm::ShowURLIco(const std::string& file) {
  if (file.empty() || !URLIcoImg->LoadFromFile(file)) URLIcoImg->Clear();
}

// ---- window behaviour ----------------------------------------------------------------------------

void TMainFrm::DragForm(int x, int y, vcl::TShiftState shift) {
  if (!IsInRect(x, y, g_TitleRect) || !shift.Contains(vcl::ssLeft)) return;
  // A maximised window stays put. A window the pointer moves over is not minimised, whatever
  // the state says: with no window manager a minimise leaves it on the screen.
  if (WindowState() == vcl::wsMaximized) return;
  BeginMoveDrag();
}

void TMainFrm::ReleaseFolderButtons() {
  // The recommended-sites folder buttons keep their pressed look until released here.
  for (auto& dir : m_CollectionList) dir->pCollectionBut->SetMemuState(msNone);
}

void TMainFrm::maxbtnClick() {
  Maximize();
  resbtn->SetBounds(maxbtn->Left(), maxbtn->Top(), resbtn->Width(), resbtn->Height());
  resbtn->Show();
  maxbtn->Hide();
}

void TMainFrm::resbtnClick() {
  Restore();
  resbtn->SetBounds(maxbtn->Left(), maxbtn->Top(), resbtn->Width(), resbtn->Height());
  resbtn->Hide();
  maxbtn->Show();
}

void TMainFrm::MsgFormMaxMin(vcl::TMessage&) {
  if (maxbtn->Visible()) {
    if (vcl::Application) vcl::Application->ShowMainForm = true;
    maxbtnClick();
    Show();
  } else if (resbtn->Visible()) {
    resbtnClick();
    Show();
    if (vcl::Application) vcl::Application->ShowMainForm = true;
  }
}

void TMainFrm::FormActivate() {
  // The activation this causes must not raise the window again.
  if (m_InActivate) return;
  m_InActivate = true;
  RaiseWindow();
  m_InActivate = false;
}

void TMainFrm::RaiseWindow() {
  // Top-most and straight back, so the window comes to the front at its own place and size.
  // An active window only comes forward: asking again for the focus it has would take it from
  // a dialog that opened meanwhile (the activation of a menu's closing comes before its item).
  if (Active() && Visible())
    BringToFront();
  else
    Show();
  SetKeepAbove(true);
  SetKeepAbove(false);
}

void TMainFrm::MsgActiveFrm(vcl::TMessage&) { RaiseWindow(); }

void TMainFrm::MsgPrompt(vcl::TMessage& Msg) {
  // The shell words what the page host reports; a kind it does not know shows nothing.
  if (int32_t(Msg.WParam) == IPC_PROMPT_VIEWSOURCE) ShowPrompt(kViewSourceFailedText);
}
