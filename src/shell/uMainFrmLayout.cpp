// TMainFrm: the window's controls, applying the skin to them and placing them by the skin's
// anchors, the caption bar's buttons and dragging.
#include <algorithm>
#include <initializer_list>
#include <tuple>

#include "platform/rtl/Strings.h"
#include "platform/rtl/System.h"
#include "shell/uMainFrm.h"
#include "skin/uSkinControl.h"

namespace {

constexpr int kFormWidth = 800, kFormHeight = 600;
constexpr int kCaptionBarHeight = 28;  // a double-click this high toggles maximise

int Cell(uint8_t cell) { return cell == 255 ? -1 : int(cell); }

}  // namespace

// ---- controls ----------------------------------------------------------------------------------

void TMainFrm::CreateControls() {
  const vcl::TRect area = vcl::WorkArea();
  SetBounds(area.Left + std::max(0, (area.Width() - kFormWidth) / 2),
            area.Top + std::max(0, (area.Height() - kFormHeight) / 2), kFormWidth, kFormHeight);
  SetMinSize(kFormWidth, kFormHeight);
  OnCanResize = [](vcl::TObject*, int& w, int& h, bool& resize) {
    w = std::max(w, kFormWidth);
    h = std::max(h, kFormHeight);
    resize = true;
  };
  OnResize = [this](vcl::TObject* sender) { FormResized(sender); };

  SkinPanel = &Make<TSkinPanel>(this);
  SkinPanel->SetName("SkinPanel");
  SkinPanel->SetColor(vcl::clWhite);
  SkinPanel->SetPanelStyle(spsMain);
  SkinPanel->TopBorderColor = SkinPanel->BottomBorderColor = SkinPanel->LeftBorderColor =
      SkinPanel->RightBorderColor = TSkinPanel::kBorderColor;
  SkinPanel->SetBounds(0, 0, Width(), Height());
  SkinPanel->SetAlign(vcl::alClient);
  m_Components.push_back(SkinPanel);

  auto named = [this](vcl::TControl& c, const char* name) {
    c.SetName(name);
    m_Components.push_back(&c);
  };
  CaptionLabel = &SkinPanel->Make<TShellLabel>();
  named(*CaptionLabel, "CaptionLabel");
  CaptionLabel->SetBounds(30, 4, 400, 24);
  CaptionLabel->SetCaption(SHELL_CAPTION);

  closebtn = &SkinPanel->Make<TLumoButton>();
  named(*closebtn, "closebtn");
  maxbtn = &SkinPanel->Make<TLumoButton>();
  named(*maxbtn, "maxbtn");
  resbtn = &SkinPanel->Make<TLumoButton>();
  named(*resbtn, "resbtn");
  minbtn = &SkinPanel->Make<TLumoButton>();
  named(*minbtn, "minbtn");
  resbtn->SetVisible(false);
  closebtn->SetHint("关闭");
  maxbtn->SetHint("最大化");
  resbtn->SetHint("还原");
  minbtn->SetHint("最小化");
  for (TLumoButton* b : {closebtn, maxbtn, resbtn, minbtn}) {
    b->SetShowHint(true);
    b->SetCaptionShow(false);
  }
  closebtn->OnClick = [this](vcl::TObject*) { Close(); };
  // Only the button for the state the window is not in shows, so either toggles.
  maxbtn->OnClick = [this](vcl::TObject*) { vcl::SendMessage(Handle(), WM_MSG_FORMMAXMIN); };
  resbtn->OnClick = [this](vcl::TObject*) { vcl::SendMessage(Handle(), WM_MSG_FORMMAXMIN); };
  minbtn->OnClick = [this](vcl::TObject*) { Minimize(); };

  TabBackgroundPanel = &SkinPanel->Make<TLumoSkinPanel>();
  named(*TabBackgroundPanel, "TabBackgroundPanel");
  TabBackgroundPanel->SetBounds(1, 32, kFormWidth - 2, 32);

  AddTabBut = &SkinPanel->Make<TLumoButton>();
  named(*AddTabBut, "AddTabBut");
  AddTabBut->SetCaptionShow(false);
  AddTabBut->SetBounds(6, 38, 24, 24);
  AddTabBut->OnClick = [this](vcl::TObject* s) { AddTabButClick(s); };
  leftmovebtn = &SkinPanel->Make<TLumoButton>();
  named(*leftmovebtn, "leftmovebtn");
  rightmovebtn = &SkinPanel->Make<TLumoButton>();
  named(*rightmovebtn, "rightmovebtn");
  for (TLumoButton* b : {leftmovebtn, rightmovebtn}) {
    b->SetCaptionShow(false);
    b->SetEnabled(false);
  }
  leftmovebtn->OnClick = [this](vcl::TObject* s) { leftmovebtnClick(s); };
  rightmovebtn->OnClick = [this](vcl::TObject* s) { rightmovebtnClick(s); };

  URLPageControl = &SkinPanel->Make<TShellPageArea>();
  m_Components.push_back(URLPageControl);
  URLPageControl->SetBounds(1, 132, kFormWidth - 2, kFormHeight - 158);

  StatusBarLabel = &SkinPanel->Make<TShellLabel>();
  named(*StatusBarLabel, "StatusBarLabel");
  StatusBarLabel->SetBounds(25, kFormHeight - 22, 500, 16);

  // Dragging by the backdrop; the caption and the tab strip's background pass their presses on.
  for (vcl::TControl* c : std::initializer_list<vcl::TControl*>{SkinPanel, CaptionLabel, TabBackgroundPanel}) {
    c->OnMouseDown = [this, c](vcl::TObject*, vcl::TMouseButton b, vcl::TShiftState, int, int y) {
      m_MouseY = y + (c == SkinPanel ? 0 : c->Top());
      if (b == vcl::mbLeft) m_DragArmed = true;
    };
    c->OnMouseMove = [this, c](vcl::TObject*, vcl::TShiftState shift, int, int y) {
      m_MouseY = y + (c == SkinPanel ? 0 : c->Top());
      if (!m_DragArmed || !shift.Contains(vcl::ssLeft) || WindowState() != vcl::wsNormal) return;
      m_DragArmed = false;
      BeginMoveDrag();
    };
    c->OnMouseUp = [this](vcl::TObject*, vcl::TMouseButton, vcl::TShiftState, int, int) { m_DragArmed = false; };
  }
  // A double-click on the caption bar toggles maximise and restore.
  for (vcl::TControl* c : std::initializer_list<vcl::TControl*>{SkinPanel, CaptionLabel})
    c->OnDblClick = [this](vcl::TObject*) {
      if (m_MouseY > 0 && m_MouseY <= kCaptionBarHeight) vcl::SendMessage(Handle(), WM_MSG_FORMMAXMIN);
    };
}

vcl::TControl* TMainFrm::GetrelyControl(std::string_view sControlName) const {
  const std::string name = rtl::Trim(sControlName);
  if (name.empty()) return nullptr;
  for (vcl::TControl* c : m_Components)
    if (rtl::SameTextAscii(rtl::Trim(c->Name()), name)) return c;
  // The tab buttons are created at run time, after the form's own controls.
  return nullptr;
}

std::string TMainFrm::SkinPicture(std::string_view name) const {
  return g_SkinControl ? g_SkinControl->PicturePath(name) : std::string();
}

void TMainFrm::SetCaptionText(const std::string& text) {
  CaptionLabel->SetCaption(text);
  SetCaption(text);
  if (vcl::Application) vcl::Application->Title = text;
}

// ---- applying the skin ---------------------------------------------------------------------------

void TMainFrm::ApplyStrip(TLumoButton& btn, const TSysBtn& item, bool withDisabled) {
  if (std::string pic = SkinPicture(item.statusimage); !pic.empty()) {
    if (IGPBitmap bmp = gp::TGPBitmap::FromFile(pic)) {
      btn.ImgMain = bmp;
      btn.SetDivisionImg(true);
      btn.DivisionType = 0;
      btn.DivisionCount = item.statuscount;
      btn.SetDivisionUp(Cell(item.statuslist[0]));
      btn.SetDivisionHot(Cell(item.statuslist[1]));
      btn.SetDivisionDown(Cell(item.statuslist[2]));
      if (withDisabled) btn.SetDivisionDisabled(Cell(item.statuslist[3]));
    }
  }
  btn.SetBounds(btn.Left(), btn.Top(), item.statussize.X, item.statussize.Y);
}

void TMainFrm::InitSkin() {
  if (!g_SkinControl) return;
  const TSkinControl& skin = *g_SkinControl;
  // Backdrop and the tab strip's background.
  const TBackPanel& back = skin.m_BackPanel;
  SkinPanel->SetTileRect(back.corner);
  // An overlay whose picture is missing keeps the one it had.
  if (!back.webnameVisible) {
    SkinPanel->SetsFlag("");
  } else if (std::string pic = SkinPicture(back.webnameImage); !pic.empty()) {
    SkinPanel->SetsFlag(pic);
    SkinPanel->SetFlagPoint({back.webnamePos.Left, back.webnamePos.Top});
  }
  if (!back.webflagVisible) {
    SkinPanel->SetsBmp("");
  } else if (std::string pic = SkinPicture(back.webflagImage); !pic.empty()) {
    SkinPanel->SetsBmp(pic);
    SkinPanel->SetBmpPoint({back.webflagPos.Left, back.webflagPos.Top});
  }
  if (std::string pic = SkinPicture(back.image); !pic.empty()) SkinPanel->SetsMain(pic);
  const TTabBkPanel& bk = skin.m_Tabbar.tabbkpanel;
  TabBackgroundPanel->SetHeight(bk.height);
  TabBackgroundPanel->SetTileRect(bk.statuscorner);
  if (bk.visible)
    if (std::string pic = SkinPicture(bk.statusimage); !pic.empty()) {
      TabBackgroundPanel->SetMainImg(pic);
      TabBackgroundPanel->SetDivisionImg(true);
    }
  // Caption-bar buttons.
  ApplyStrip(*closebtn, skin.m_Header.close, false);
  ApplyStrip(*maxbtn, skin.m_Header.max, false);
  ApplyStrip(*minbtn, skin.m_Header.min, false);
  ApplyStrip(*resbtn, skin.m_Header.res, false);
  // The new-tab button: its size only with its picture.
  const TSysBtn& add = skin.m_Tabbar.addtabbtn;
  if (!SkinPicture(add.statusimage).empty()) ApplyStrip(*AddTabBut, add, false);
  AddTabBut->Font().SetName(g_FontName);
  AddTabBut->Font().SetSize(g_FontSize);
  // Every tab.
  for (int i = 0; i < m_TabList.Count(); ++i) {
    PTabRecord rec = TabAt(i);
    InitTab(*rec->Tab, rec->TabType);
  }
  // Scroll buttons.
  for (auto [btn, item, hint] : {std::tuple{leftmovebtn, &skin.m_Tabbar.leftmovebtn, "左移"},
                                 std::tuple{rightmovebtn, &skin.m_Tabbar.rightmovebtn, "右移"}}) {
    const bool exists = !SkinPicture(item->statusimage).empty();
    ApplyStrip(*btn, *item, true);
    if (exists) {
      btn->SetHint(hint);
      btn->SetShowHint(true);
    }
  }
}

void TMainFrm::InitTab(TLumoSkinTabButton& URLTab, TBrType TabStyle) {
  if (!g_SkinControl) return;
  const TTab& t = g_SkinControl->m_Tabbar;
  // 1.
  if (std::string pic = SkinPicture(t.tabbar.statusimage); !pic.empty()) URLTab.SetTabImg(pic);
  if (std::string pic = SkinPicture(t.startico); !pic.empty())
    if (IGPBitmap bmp = gp::TGPBitmap::FromFile(pic)) URLTab.ImgStart = bmp;
  // Assigned, not through CloseImg, which keeps a strip already loaded: a skin change must
  // replace it.
  if (std::string pic = SkinPicture(t.closeico); !pic.empty())
    if (IGPBitmap bmp = gp::TGPBitmap::FromFile(pic)) URLTab.ImgMainClose = bmp;
  // 2.
  if (std::string pic = SkinPicture(t.loadingico); !pic.empty()) URLTab.SetTurnImg(pic);
  // 3.
  if (TabStyle == tttStart)
    URLTab.SetDrawURLIco(tisStartIco);
  else
    URLTab.IcoImg = g_SkinControl->SkinFolder().empty() ? t.defaultico
                                                         : rtl::PathJoin(g_SkinControl->SkinFolder(), t.defaultico);
  // 4.
  if (std::string pic = SkinPicture(t.defaultico); !pic.empty()) URLTab.SetDefaultImg(pic);
  // 5.
  URLTab.Font().SetName(g_FontName);
  URLTab.SetDrawed(true);
}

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
