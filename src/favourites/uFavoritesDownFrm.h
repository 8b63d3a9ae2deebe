// TFavoritesDownFrm: the list of the account's uploads, to download, delete one or clear all.
// The worker sends the list (WM_FAVORITES_DOWNLIST) to this form's handle, which the form
// publishes before its first list request and withdraws before it goes.
//
// The list is drawn row by row: 80 pixels per row, odd rows striped, the chosen row navy with
// white texts and the skin's selection mark. Only the rows in view are painted, so a list of
// tens of thousands of rows costs what the visible rows cost (one picture of the whole list
// would stop at the drawing library's 32,767-pixel limit).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/uMemIni.h"
#include "favourites/uFavoritesNetFrm.h"
#include "platform/gdiplus/GdiPlus.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/ScrollBox.h"

struct TFavoritesItem {
  vcl::TRect rRect;  // in the list's coordinates
  bool bSelected = false;
  std::string sFavoritesName;  // each at most 200 GBK bytes
  std::string sTime;
  std::string sIntroduction;
};
using PFavoritesItem = TFavoritesItem*;

class TFavoritesDownFrm;

// The list picture inside the scroll box: as wide as the box, 80 pixels per row (320 when empty).
class TFavoritesListPicture : public vcl::TGraphicControl {
 public:
  explicit TFavoritesListPicture(TFavoritesDownFrm& owner) : m_Owner(owner) {}
  void InvalidateRow(const vcl::TRect& r) { InvalidateRect(r); }

 protected:
  void Paint() override;
  void MouseUp(vcl::TMouseButton Button, vcl::TShiftState Shift, int X, int Y) override;

 private:
  TFavoritesDownFrm& m_Owner;
};

class TFavoritesDownFrm : public favourites::TNetFrmBase {
 public:
  static constexpr int kRowHeight = 80;
  static constexpr vcl::TColor kStripe = vcl::TColor(0xFAF8F7);  // RGB F7 F8 FA
  static constexpr vcl::TColor kChosen = vcl::TColor(0x800000);  // RGB 0 0 128

  // selectMark: the skin's selection mark (m_Skin.skinselecticoname), may be empty.
  TFavoritesDownFrm(IFavoritesRequests& requests, gp::IGPBitmap selectMark = {});
  ~TFavoritesDownFrm() override;

  void MsgFavoritesDownlist(vcl::TMessage& Msg);
  void OKButClick();
  void DelBtnClick();
  void ClearBtnClick();
  void CancelButClick();

  // Lines of text no wider than width - 1 by canvas measure, every character in one line.
  static std::vector<std::string> GetExtList(vcl::TCanvas& canvas, const std::string& text, int width);
  // Draws row i into the canvas whose origin is the list's (0, 0).
  void DrawRow(vcl::TCanvas& canvas, int i) const;
  // The visible rows, drawn into the canvas (the picture's paint).
  void DrawBack(vcl::TCanvas& canvas) const;
  // A button released at (x, y) of the list: chooses the row under it.
  void ChooseRowAt(int x, int y);

  const std::vector<std::unique_ptr<TFavoritesItem>>& Items() const { return m_Favoriteslist; }
  int ListHeight() const;

  std::string m_FavoritesName;
  TDownStyle m_Result = tdsExit;
  vcl::TScrollBox FavoritesScrollBox;
  TFavoritesListPicture m_ImageBack{*this};
  TLumoIcoButton OKBut, DelBtn, ClearBtn, CancelBut;
  vcl::TLabel NoteLabel;
  vcl::TPopupMenu ListPopupMenu;

 private:
  void Relayout();
  int TextWidthLimit(bool selected) const;

  IFavoritesRequests& m_Requests;
  gp::IGPBitmap m_SelectMark;
  std::vector<std::unique_ptr<TFavoritesItem>> m_Favoriteslist;
  TMemStreamIniFile pMemStream;
};
