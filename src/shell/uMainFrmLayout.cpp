// TMainFrm: placing the window's controls by the skin's anchors, and resizing.
#include <algorithm>

#include "shell/uMainFrm.h"
#include "shell/uMainFrmSizes.h"
#include "skin/uSkinControl.h"

using namespace mainfrm;

// ---- layout --------------------------------------------------------------------------------------

void TMainFrm::PlaceByRule(vcl::TControl& element, const TSysBtn& item) {
  vcl::TControl* a = GetrelyControl(item.relyname);
  if (!a) return;
  int left = element.Left();
  if (item.Show == tsRight)
    left = a->Left() + a->Width() + item.statuspos.X;
  else if (item.Show == tsLeft)
    left = a->Left() + item.statuspos.X;
  element.SetBounds(left, a->Top() + item.statuspos.Y, element.Width(), element.Height());
}

void TMainFrm::SetMoveBtnPos() {
  if (!g_SkinControl) return;
  PlaceByRule(*leftmovebtn, g_SkinControl->m_Tabbar.leftmovebtn);
  PlaceByRule(*rightmovebtn, g_SkinControl->m_Tabbar.rightmovebtn);
}

void TMainFrm::SetCaptionPos() {
  if (!g_SkinControl) return;
  const TTitleCaption& tc = g_SkinControl->m_Distinctive.titlecaption;
  vcl::TControl* a = GetrelyControl(tc.relyleftname);
  vcl::TControl* b = GetrelyControl(tc.relyrightname);
  if (a && b) {
    const int left = tc.relyleftshow == tsRight ? a->Left() + a->Width() + tc.pos.Left : a->Left() + tc.pos.Left;
    const int right = tc.relyrightshow == tsRight ? b->Left() + b->Width() + tc.pos.Right : b->Left() + tc.pos.Right;
    CaptionLabel->SetBounds(left, a->Top() + tc.pos.Top, right - left, CaptionLabel->Height());
    return;
  }
  // Until the menu bar and the online indicator exist the caption runs from the left edge to
  // the caption-bar buttons.
  const int right = minbtn->Visible() ? minbtn->Left() - 8 : ClientWidth() - 140;
  CaptionLabel->SetBounds(12, 4, std::max(0, right - 12), 24);
}

void TMainFrm::SetElementPos(bool) {
  if (!g_SkinControl) return;
  const TSkinControl& skin = *g_SkinControl;
  SkinPanel->SetBounds(0, 0, ClientWidth(), ClientHeight());
  // 2. The tab strip's background.
  const TTabBkPanel& bk = skin.m_Tabbar.tabbkpanel;
  if (vcl::TControl* a = GetrelyControl(bk.relyname)) {
    const int left = bk.Show == tsLeft ? a->Left() + bk.pos.Left : TabBackgroundPanel->Left();
    TabBackgroundPanel->SetBounds(left, a->Top() + bk.pos.Top, a->Left() + a->Width() + bk.pos.Right,
                                  bk.pos.Bottom - bk.pos.Top);
  }
  // 7. Status text, until the status bar's buttons exist.
  StatusBarLabel->SetBounds(25, ClientHeight() - StatusBarLabel->Height() - 6,
                            std::max(0, ClientWidth() - 25 - 80), StatusBarLabel->Height());
  // 8. Caption-bar buttons.
  PlaceByRule(*closebtn, skin.m_Header.close);
  PlaceByRule(*maxbtn, skin.m_Header.max);
  PlaceByRule(*resbtn, skin.m_Header.res);
  PlaceByRule(*minbtn, skin.m_Header.min);
  // 13. The tabs and the new-tab button.
  SetTabPostion();
  if (m_TabList.Count() == 0) {
    const TTabStripLayout empty = LayoutTabStrip(ClientWidth(), StripSkin(), 0, 0, m_MinTabWidth, m_MaxTabWidth);
    AddTabBut->SetBounds(empty.AddLeft, empty.AddTop, AddTabBut->Width(), AddTabBut->Height());
  }
  // 14.
  SetMoveBtnPos();
  // 16. The page area, with the favourites side panel hidden.
  const rtl::TPoint u = skin.m_Distinctive.urlpanelstatuspos;
  const rtl::TRect t = bk.pos;
  const int hb = SkinPanel->Height(), wb = SkinPanel->Width();
  URLPageControl->SetBounds(t.Left, u.X, std::max(0, wb + t.Right), std::max(0, hb + u.Y - u.X));
  // 18.
  SetCaptionPos();
  StoreBrPostion();
}

void TMainFrm::FormResized(vcl::TObject*) {
  if (!SkinPanel) return;
  GetMaxMinTabCount();
  SetElementPos(true);
}

TURLPos TMainFrm::ComputeBrPostion() const {
  const int l = SkinPanel->Left(), t = SkinPanel->Top(), hb = SkinPanel->Height(), wd = ClientWidth();
  // A window too small for the page area gives an empty one, never a wrapped-around size.
  auto u16 = [](int v) { return uint16_t(std::clamp(v, 0, 0xFFFF)); };
  TURLPos p;
  p.X = u16(l + 3);
  p.W = u16(wd - 6);
  p.Y = u16(t + 127);
  p.H = u16(hb - 152);
  return p;
}

void TMainFrm::FormCanResize(int& NewWidth, int& NewHeight, bool& Resize) {
  NewWidth = std::max(NewWidth, kFormWidth);
  NewHeight = std::max(NewHeight, kFormHeight);
  Resize = true;
}
