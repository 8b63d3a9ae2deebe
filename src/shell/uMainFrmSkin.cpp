// TMainFrm: applying the skin to the window's controls (pictures, strip cells, corners, fonts
// and sizes) and to single page tabs.
#include <tuple>

#include "platform/rtl/Strings.h"
#include "platform/rtl/System.h"
#include "shell/uMainFrm.h"
#include "shell/uMainFrmSizes.h"
#include "skin/uSkinControl.h"

namespace {

int Cell(uint8_t cell) { return cell == 255 ? -1 : int(cell); }

}  // namespace

std::string TMainFrm::SkinPicture(std::string_view name) const {
  return g_SkinControl ? g_SkinControl->PicturePath(name) : std::string();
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
  SkinPanel->TileRect = skin.m_BackPanel.corner;
  if (std::string pic = SkinPicture(skin.m_BackPanel.image); !pic.empty())
    if (IGPBitmap bmp = gp::TGPBitmap::FromFile(pic)) SkinPanel->MainImg = bmp;
  const TTabBkPanel& bk = skin.m_Tabbar.tabbkpanel;
  TabBackgroundPanel->SetHeight(bk.height);
  TabBackgroundPanel->TileRect = bk.statuscorner;
  if (bk.visible)
    if (std::string pic = SkinPicture(bk.statusimage); !pic.empty())
      if (IGPBitmap bmp = gp::TGPBitmap::FromFile(pic)) TabBackgroundPanel->MainImg = bmp;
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

