// TMainFrm: placing the window's controls by the skin's anchors, and resizing.
#include <algorithm>
#include <initializer_list>

#include "shell/uMainFrm.h"
#include "shell/uMainFrmSizes.h"
#include "skin/uSkinControl.h"

using namespace mainfrm;

// ---- layout --------------------------------------------------------------------------------------

namespace {

vcl::TPoint Pt(const rtl::TPoint& p) { return {p.X, p.Y}; }

}  // namespace

// Moves the element to the control named relyname, keeping its size. With tsRight, left is the
// anchor's right edge plus statuspos.X. With tsLeft, left is the anchor's left plus X. Any other
// value keeps the element's own left. Top is always the anchor's top plus statuspos.Y. Example:
// anchor Left 100, Width 30, X 4, tsRight gives left 134. When no such anchor exists, nothing
// moves.
void TMainFrm::PlaceByRule(vcl::TControl& element, std::string_view relyname, TShow show, rtl::TPoint statuspos) {
  vcl::TControl* a = GetrelyControl(relyname);
  if (!a) return;
  int left = element.Left();
  if (show == tsRight)
    left = a->Left() + a->Width() + statuspos.X;
  else if (show == tsLeft)
    left = a->Left() + statuspos.X;
  element.SetBounds(left, a->Top() + statuspos.Y, element.Width(), element.Height());
}

// Takes the anchor name, corner and offset from a skin button record.
void TMainFrm::PlaceByRule(vcl::TControl& element, const TSysBtn& item) {
  PlaceByRule(element, item.relyname, item.Show, item.statuspos);
}

// Stretches the element between two anchors: the left edge comes from the first, the right edge
// from the second, and top is the first anchor's top plus pos.Top. Any corner but tsRight counts
// from an anchor's left. Example: a at Left 10, Width 50, tsRight, pos.Left 5 gives 65; b at Left
// 300, tsLeft, pos.Right -10 gives 290; the width is 225. If either anchor is missing it returns
// false and the element keeps its bounds; the callers here ignore that result.
bool TMainFrm::PlaceByTwoAnchors(vcl::TControl& element, const std::string& leftName, TShow leftShow,
                                 const std::string& rightName, TShow rightShow, const rtl::TRect& pos) {
  vcl::TControl* a = GetrelyControl(leftName);
  vcl::TControl* b = GetrelyControl(rightName);
  if (!a || !b) return false;
  const int left = leftShow == tsRight ? a->Left() + a->Width() + pos.Left : a->Left() + pos.Left;
  const int right = rightShow == tsRight ? b->Left() + b->Width() + pos.Right : b->Left() + pos.Right;
  element.SetBounds(left, a->Top() + pos.Top, right - left, element.Height());
  return true;
}

// Only tsLeft sets a new left; any other corner keeps the panel's current left. The width passed
// is the anchor's right edge plus pos.Right, and the height is pos.Bottom minus pos.Top.
void TMainFrm::SetTabBkPos() {
  const TTabBkPanel& bk = g_SkinControl->m_Tabbar.tabbkpanel;
  vcl::TControl* a = GetrelyControl(bk.relyname);
  if (!a) return;
  const int left = bk.Show == tsLeft ? a->Left() + bk.pos.Left : TabBackgroundPanel->Left();
  TabBackgroundPanel->SetBounds(left, a->Top() + bk.pos.Top, a->Left() + a->Width() + bk.pos.Right,
                                bk.pos.Bottom - bk.pos.Top);
}

void TMainFrm::SetNewpagePos() {
  // The two buttons share one place; only one of them shows.
  const TSysBtn& c = g_SkinControl->m_Distinctive.curpagebtn;
  vcl::TControl* a = GetrelyControl(c.relyname);
  // Only the bottom-right corner is handled; any other rule, or a missing anchor, leaves both
  // buttons where they were.
  if (c.Show != tsRightBottom || !a) return;
  // The point is the anchor's bottom-right corner plus the offset. Example: an anchor at 200,10
  // that is 40×20 with offset 3,-2 gives 243,28.
  const int left = a->Left() + a->Width() + c.statuspos.X, top = a->Top() + a->Height() + c.statuspos.Y;
  curpagebtn->SetBounds(left, top, curpagebtn->Width(), curpagebtn->Height());
  newpagebtn->SetBounds(left, top, newpagebtn->Width(), newpagebtn->Height());
}

// Both sound buttons follow soundnobtn's rule and only the bottom-right corner is handled.
void TMainFrm::SetSoundPos() {
  const TSysBtn& s = g_SkinControl->m_Distinctive.soundnobtn;
  vcl::TControl* a = GetrelyControl(s.relyname);
  if (s.Show != tsRightBottom || !a) return;
  soundyesbtn->SetBounds(a->Left() + a->Width() + s.statuspos.X, a->Top() + a->Height() + s.statuspos.Y,
                         soundyesbtn->Width(), soundyesbtn->Height());
  // soundnobtn copies soundyesbtn's new top-left, so it must be placed after it.
  soundnobtn->SetBounds(soundyesbtn->Left(), soundyesbtn->Top(), soundnobtn->Width(), soundnobtn->Height());
}

void TMainFrm::SetStatusBarPos() {
  const int h = SkinPanel->Height();
  // The status icon sits 5 px from the left and 6 px above the panel's bottom. Example: a panel
  // height of 600 and an icon height of 16 give top 578.
  StatusImg->SetBounds(5, h - StatusImg->Height() - 6, StatusImg->Width(), StatusImg->Height());
  const int left = StatusImg->Left() + 20;
  // The label ends 50 px before ADKillBut, so ADKillBut must already be placed; SetElementPos does
  // that one step earlier.
  StatusBarLabel->SetBounds(left, h - StatusBarLabel->Height() - 6, ADKillBut->Left() - left - 50,
                            StatusBarLabel->Height());
}

void TMainFrm::SetSysBtnPos() {
  const THeader& h = g_SkinControl->m_Header;
  // Placement runs in list order. A rule that anchors on another control reads that control's
  // position at the moment it runs.
  for (auto [btn, item] : {std::pair{closebtn, &h.close}, std::pair{maxbtn, &h.max}, std::pair{resbtn, &h.res},
                           std::pair{minbtn, &h.min}, std::pair{skinbtn, &h.skinbtn},
                           std::pair{feedbackbtn, &h.feedback}}) {
    PlaceByRule(*btn, *item);
    // The skin decides visibility only for the skin and feedback buttons, and only when their
    // anchor exists.
    if ((btn == skinbtn || btn == feedbackbtn) && GetrelyControl(item->relyname)) btn->SetVisible(item->visible);
  }
}

void TMainFrm::SetToolBtnPos() {
  const TToolBar& t = g_SkinControl->m_Toolbar;
  // Each of the seven toolbar buttons follows its own skin rule, with its size kept.
  for (auto [btn, item] : {std::pair{backbtn, &t.backbtn}, std::pair{forwardbtn, &t.forwardbtn},
                           std::pair{stopbtn, &t.stopbtn}, std::pair{refreshbtn, &t.refreshbtn},
                           std::pair{homebtn, &t.homebtn}, std::pair{favoritebtn, &t.favoritebtn},
                           std::pair{clearbtn, &t.clearbtn}})
    PlaceByRule(*btn, *item);
}

void TMainFrm::SetSreachPos() {
  const TToolBar& t = g_SkinControl->m_Toolbar;
  // 1. Any corner but the right one puts the frame's right edge at 0, out of sight.
  const TSreachFrame& s = t.searchframe;
  if (vcl::TControl* a = GetrelyControl(s.relyname)) {
    // Example: an anchor right edge of 800 with X -10 puts the right edge at 790; a width of 200
    // then gives left 590.
    const int right = s.Show == tsRight ? a->Left() + a->Width() + s.statuspos.X : 0;
    searchframe->SetBounds(right - s.width, a->Top() + s.statuspos.Y, s.width, s.height);
  }
  // 2. Any corner but the right one counts as the left one.
  const TSysBtn& sel = t.searchselbtn;
  if (vcl::TControl* a = GetrelyControl(sel.relyname)) {
    const int left = sel.Show == tsRight ? a->Left() + a->Width() + sel.statuspos.X : a->Left() + sel.statuspos.X;
    searchselbtn->SetBounds(left, a->Top() + sel.statuspos.Y, searchselbtn->Width(), searchselbtn->Height());
  }
  // The icon reads the frame's bounds after step 1. If the frame's anchor was missing, these are
  // the old bounds.
  const int frameTop = searchframe->Top(), frameHeight = searchframe->Height();
  // Centres the icon vertically, 4 px inside the frame. Example: frame top 40, height 24, icon 16
  // gives top 44.
  SearchIcoImg->SetBounds(searchframe->Left() + 4, (frameHeight - SearchIcoImg->Height()) / 2 + frameTop,
                          SearchIcoImg->Width(), SearchIcoImg->Height());
  // 4. On the right corner the point is the button's right edge.
  const TSysBtn& go = t.searchbtn;
  if (vcl::TControl* a = GetrelyControl(go.relyname)) {
    int left = searchbtn->Left();
    // Unlike the select button, tsLeft here also counts from the anchor's right edge. Other
    // corners keep the current left.
    if (go.Show == tsRight)
      left = a->Left() + a->Width() + go.statuspos.X - go.statussize.X;
    else if (go.Show == tsLeft)
      left = a->Left() + a->Width() + go.statuspos.X;
    searchbtn->SetBounds(left, a->Top() + go.statuspos.Y, searchbtn->Width(), searchbtn->Height());
  }
  // The edit runs from 5 px past the select button to the search button's left edge, so both
  // buttons must be placed first. It is centred in the frame and pushed 2 px down.
  const int editLeft = searchselbtn->Left() + searchselbtn->Width() + 5;
  SearchEdt->SetBounds(editLeft, (frameHeight - SearchEdt->Height()) / 2 + frameTop + 2, searchbtn->Left() - editLeft,
                       SearchEdt->Height());
}

void TMainFrm::SetURLPos() {
  const TToolBar& t = g_SkinControl->m_Toolbar;
  const TEditFrame& f = t.urlframe;
  // Runs before the icon and buttons, and the edit's top and height below come from the frame.
  PlaceByTwoAnchors(*urlframe, f.relyleftname, f.relyleftshow, f.relyrightname, f.relyrightshow, f.pos);
  PlaceByRule(*URLIcoImg, t.urlico.relyname, t.urlico.Show, t.urlico.statuspos);
  PlaceByRule(*gobtn, t.gobtn);
  PlaceByRule(*dropdownbtn, t.dropdownbtn);
  // Example: icon left 20 and width 16 give edit left 41; a dropdown button at 500 gives width
  // 457.
  const int left = URLIcoImg->Left() + URLIcoImg->Width() + 5;
  URLEdt->SetBounds(left, (urlframe->Height() - URLEdt->Height()) / 2 + urlframe->Top() + 2,
                    dropdownbtn->Left() - left - 2, URLEdt->Height());
}

void TMainFrm::SetMemuButPos() {
  // Each menu-bar button follows its own record's anchor, corner and offset.
  for (auto [btn, item] : MenuButtons()) PlaceByRule(*btn, item->relyname, item->show, item->statuspos);
}

void TMainFrm::SetMoveBtnPos() {
  // Without a loaded skin nothing is placed.
  if (!g_SkinControl) return;
  PlaceByRule(*leftmovebtn, g_SkinControl->m_Tabbar.leftmovebtn);
  PlaceByRule(*rightmovebtn, g_SkinControl->m_Tabbar.rightmovebtn);
}

void TMainFrm::SetSidePanelPos() {
  const rtl::TPoint u = g_SkinControl->m_Distinctive.urlpanelstatuspos;
  // The panel gets the same vertical span as URLPageControl, whose top is u.X and whose height is
  // the panel height plus u.Y minus u.X.
  FavoritesFinishingPanel->SetHeight(SkinPanel->Height() - u.X + u.Y);
  const bool shown = m_CurrShowFinishPnled;
  // These six controls show only while the side panel does. When it is hidden they are not
  // repositioned.
  for (vcl::TControl* c : std::initializer_list<vcl::TControl*>{side_favorite_But, HideSideBut, addfavoritesbut,
                                                                delfavoritesbut, favoriteview, side_Label})
    c->SetVisible(shown);
  if (!shown) return;
  const vcl::TRect p = FavoritesFinishingPanel->BoundsRect();
  auto at = [](vcl::TControl& c, int left, int top) { c.SetBounds(left, top, c.Width(), c.Height()); };
  at(*side_favorite_But, p.Left + 6, p.Top + 10);
  // Its right edge sits 5 px inside the panel's right edge.
  at(*HideSideBut, p.Left + p.Width() - HideSideBut->Width() - 5, p.Top + 5);
  at(*addfavoritesbut, p.Left + 40, p.Top + 35);
  // Placed 10 px to the right of addfavoritesbut, so that button must be placed first.
  at(*delfavoritesbut, addfavoritesbut->Left() + addfavoritesbut->Width() + 10, addfavoritesbut->Top());
  // The tree starts 35 px from the panel's left and 62 px from its top. Its right edge is 2 px
  // inside the panel's right edge, and it reaches the panel's bottom.
  favoriteview->SetBounds(p.Left + 35, p.Top + 62, p.Width() - 37, p.Height() - 62);
  at(*side_Label, p.Left + 40, p.Top + 6);
}

void TMainFrm::SetURLPageControlPos() {
  const rtl::TPoint u = g_SkinControl->m_Distinctive.urlpanelstatuspos;
  const rtl::TRect t = g_SkinControl->m_Tabbar.tabbkpanel.pos;
  const int hb = SkinPanel->Height(), wb = SkinPanel->Width();
  // Without the side panel the page area starts at the tab background's left offset and spans the
  // full width.
  int left = t.Left, w = wb;
  if (m_CurrShowFinishPnled) {
    // With the side panel, the page area starts after it plus half the tab offset, and its width
    // loses the panel's width.
    left = FavoritesFinishingPanel->Left() + FavoritesFinishingPanel->Width() + t.Left / 2;
    w = wb - FavoritesFinishingPanel->Width();
  }
  // Clamping keeps a tiny window from giving negative sizes. Example: width 1000, a 200 px panel
  // and t.Right -4 give 796.
  URLPageControl->SetBounds(left, u.X, std::max(0, w + t.Right), std::max(0, hb + u.Y - u.X));
}

void TMainFrm::SetNetworkFavoritesPos() {
  const TNetworkFavorites& n = g_SkinControl->m_Network;
  vcl::TControl* a = GetrelyControl(n.onlinerelyname);
  if (!a) return;
  // As the left corner counts from the anchor's right edge, so does the bottom-right one.
  const int left = a->Left() + a->Width() + n.onlinepos.X;
  if (n.onlineshow == tsLeft)
    onlinebtn->SetBounds(left, a->Top() + n.onlinepos.Y, onlinebtn->Width(), onlinebtn->Height());
  else if (n.onlineshow == tsRightBottom)
    onlinebtn->SetBounds(left, a->Top() + a->Height() + n.onlinepos.Y, onlinebtn->Width(), onlinebtn->Height());
  else
    return;
  // The offline button shares the online button's place.
  offlinebtn->SetBounds(onlinebtn->Left(), onlinebtn->Top(), offlinebtn->Width(), offlinebtn->Height());
}

void TMainFrm::SetCaptionPos() {
  if (!g_SkinControl) return;
  const TTitleCaption& tc = g_SkinControl->m_Distinctive.titlecaption;
  // The caption is stretched between two skin anchors, with its height kept.
  PlaceByTwoAnchors(*CaptionLabel, tc.relyleftname, tc.relyleftshow, tc.relyrightname, tc.relyrightshow, tc.pos);
}

void TMainFrm::SetmenuColor() {
  // Returns when there is no menu component or no skin.
  if (!LumoXPMenuActive || !g_SkinControl) return;
  LumoXPMenuActive->Color = static_cast<vcl::TColor>(g_SkinControl->m_Normal.menucolor);
  // Activating again re-reads the skin's menu colours.
  LumoXPMenuActive->SetActive(true);
}

void TMainFrm::SetElementPos(bool) {
  if (!g_SkinControl) return;
  const TSkinControl& skin = *g_SkinControl;
  // The panel fills the client area first, because later steps read its size.
  SkinPanel->SetBounds(0, 0, ClientWidth(), ClientHeight());
  SetmenuColor();                                                // 1.
  SetTabBkPos();                                                 // 2.
  PlaceByRule(*FavoritesShowBut, skin.m_Distinctive.favoritesbtn);  // 3.
  SetNewpagePos();                                               // 4.
  SetSoundPos();                                                 // 5.
  PlaceByRule(*ADKillBut, skin.m_Distinctive.adrelyname, skin.m_Distinctive.adshow,
              skin.m_Distinctive.adstatuspos);  // 6.
  SetStatusBarPos();                            // 7.
  SetSysBtnPos();                               // 8.
  SetToolBtnPos();                              // 9.
  SetSreachPos();                               // 10.
  SetURLPos();                                  // 11.
  SetMemuButPos();                              // 12.
  // 13. The tabs and the new-tab button. The strip may hold more or fewer tabs than before: the
  // tab on show stays in it (restored from maximised it would lie beyond the strip, hidden).
  GetMaxMinTabCount();
  KeepHotTabInView();
  SetTabPostion();
  // With no tabs, the add-tab button is placed where an empty strip's layout puts it.
  if (m_TabList.Count() == 0) {
    const TTabStripLayout empty = LayoutTabStrip(ClientWidth(), StripSkin(), 0, 0, m_MinTabWidth, m_MaxTabWidth);
    AddTabBut->SetBounds(empty.AddLeft, empty.AddTop, AddTabBut->Width(), AddTabBut->Height());
  }
  SetMoveBtnPos();           // 14.
  SetSidePanelPos();         // 15.
  SetURLPageControlPos();    // 16.
  SetNetworkFavoritesPos();  // 17.
  SetCaptionPos();           // 18.
  // Runs after every control, including the side panel and page area, has its bounds.
  StoreBrPostion();
  TraceFavoritesUi();
}

void TMainFrm::FormResized(vcl::TObject*) {
  // Resizes arriving before the skin panel exists are ignored.
  if (!SkinPanel) return;
  // SetElementPos calls this again, after it has resized the panel.
  GetMaxMinTabCount();
  SetElementPos(true);
}

TURLPos TMainFrm::ComputeBrPostion() const {
  const int l = SkinPanel->Left(), t = SkinPanel->Top(), hb = SkinPanel->Height(), wd = ClientWidth();
  // A window too small for the page area gives an empty one, never a wrapped-around size.
  auto u16 = [](int v) { return uint16_t(std::clamp(v, 0, 0xFFFF)); };
  TURLPos p;
  // Example: the side panel shown, 200 px wide, with a client width of 1000 gives X 204 and W 792.
  // Hidden with panel left 0, it gives X 3 and W 994.
  if (m_CurrShowFinishPnled) {
    const int ws = FavoritesFinishingPanel->Width();
    p.X = u16(ws + 4);
    p.W = u16(wd - ws - 8);
  } else {
    p.X = u16(l + 3);
    p.W = u16(wd - 6);
  }
  p.Y = u16(t + 127);
  // Example: a panel 100 px high gives -52, which clamps to 0; a value above 65535 clamps to
  // 65535.
  p.H = u16(hb - 152);
  return p;
}

void TMainFrm::FormCanResize(int& NewWidth, int& NewHeight, bool& Resize) {
  // Never smaller than 800 × 600, nor than the backdrop picture.
  NewWidth = std::max({NewWidth, kFormWidth, m_BackdropSize.cx});
  NewHeight = std::max({NewHeight, kFormHeight, m_BackdropSize.cy});
  // A resize is always allowed once it has been enlarged.
  Resize = true;
}
