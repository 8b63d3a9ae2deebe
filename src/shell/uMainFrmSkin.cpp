// TMainFrm: applying the skin to the window's controls (pictures, strip cells, corners, fonts
// and sizes) and to single page tabs.
#include <algorithm>
#include <cstdlib>
#include <map>
#include <tuple>

#include "platform/rtl/Strings.h"
#include "platform/rtl/System.h"
#include "platform/rtl/Trace.h"
#include "shell/uMainFrm.h"
#include "shell/uMainFrmSizes.h"
#include "skin/uSkinControl.h"

namespace {

int Cell(uint8_t cell) { return cell == 255 ? -1 : int(cell); }

// The fixed hints of the toolbar buttons; the two-line ones keep a blank at both ends of a line.
constexpr char kStopHint[] = " 左击：停止当前页面 \r 右击：停止所有页面 ";
constexpr char kRefreshHint[] = " 左击：刷新当前页面 \r 右击：刷新所有页面 ";
constexpr char kFavoriteHint[] = " 左击：收藏当前页面 \r 右击：显示整理收藏夹 ";

// Sets what a control kind has; the kinds differ in which of these they carry.
template <class C>
void SetDivisionImgOf(C& c, bool v) {
  if constexpr (requires { c.SetDivisionImg(v); })
    c.SetDivisionImg(v);
  else
    c.DivisionImg = v;
}

}  // namespace

// ---- pictures ------------------------------------------------------------------------------------

std::string TMainFrm::SkinPicture(std::string_view name) const {
  return g_SkinControl ? g_SkinControl->PicturePath(name) : std::string();
}

IGPBitmap TMainFrm::SkinBitmap(std::string_view name) {
  const std::string path = SkinPicture(name);
  if (path.empty()) return nullptr;
  // Within one apply pass a file shared by many controls is decoded once.
  if (m_PassPictures) {
    auto it = m_PassPictures->find(path);
    if (it != m_PassPictures->end()) return it->second;
    IGPBitmap bmp = gp::TGPBitmap::FromFile(path);
    if (bmp) m_PassPictures->emplace(path, bmp);
    return bmp;
  }
  return gp::TGPBitmap::FromFile(path);
}

// Strip rule: the picture and its cells when the file exists; the size always, unless the caller
// sizes the button itself.
template <class C>
void TMainFrm::StripRule(C& btn, const TSysBtn& item, TStripOptions o) {
  if (IGPBitmap bmp = SkinBitmap(item.statusimage)) {
    btn.ImgMain = bmp;
    SetDivisionImgOf(btn, true);
    if (o.Type0) btn.DivisionType = 0;
    btn.DivisionCount = item.statuscount;
    if (o.Reversed) {
      btn.SetDivisionUp(Cell(item.statuslist[2]));
      btn.SetDivisionHot(Cell(item.statuslist[1]));
      btn.SetDivisionDown(Cell(item.statuslist[0]));
    } else {
      btn.SetDivisionUp(Cell(item.statuslist[0]));
      btn.SetDivisionHot(Cell(item.statuslist[1]));
      btn.SetDivisionDown(Cell(item.statuslist[2]));
    }
    if (o.Disabled) btn.SetDivisionDisabled(Cell(item.statuslist[3]));
  }
  if (o.Size) btn.SetBounds(btn.Left(), btn.Top(), item.statussize.X, item.statussize.Y);
}

// Nine-grid rule: nothing at all when the picture is missing.
template <class C>
bool TMainFrm::NineGridRule(C& btn, std::string_view picture, const rtl::TRect& corner, int count,
                            const TStateList3& cells, std::string_view icon) {
  IGPBitmap bmp = SkinBitmap(picture);
  if (!bmp) return false;
  btn.ImgMain = bmp;
  if constexpr (requires { btn.SetDivisionRect(corner); }) btn.SetDivisionRect(corner);
  SetDivisionImgOf(btn, true);
  btn.DivisionCount = count;
  btn.SetDivisionUp(Cell(cells[0]));
  btn.SetDivisionHot(Cell(cells[1]));
  btn.SetDivisionDown(Cell(cells[2]));
  if (!icon.empty()) {
    if constexpr (requires { btn.SetIcoString(std::string()); }) {
      const std::string folder = g_SkinControl->SkinFolder();
      const std::string file = folder.empty() ? std::string(icon) : rtl::PathJoin(folder, std::string(icon));
      // The icon is assigned as well: a second IcoString keeps the first skin's icon.
      if constexpr (requires { btn.ImgIcon = bmp; })
        if (IGPBitmap ico = SkinBitmap(icon)) btn.ImgIcon = ico;
      btn.SetIcoString(file);
    }
  }
  btn.Invalidate();
  return true;
}

// ---- the apply pass ------------------------------------------------------------------------------

void TMainFrm::InitSkin() {
  if (!g_SkinControl) return;
  std::map<std::string, IGPBitmap> pictures;
  m_PassPictures = &pictures;
  InitBack();
  InitSysButton();
  InitMemuButton();
  InitAdButton();
  InitToolButton();
  InitURLFrame();
  InitMemuPic();
  InitDropDown();
  InitGo();
  InitSreach();
  InitAddTabBut();
  InitNewPage();
  InitSound();
  InitURLTab();
  InitCollectionMemu();
  InitMoveBtn();
  InitFavoritesNet();
  m_PassPictures = nullptr;
}

void TMainFrm::InitBack() {
  const TSkinControl& skin = *g_SkinControl;
  const TBackPanel& b = skin.m_BackPanel;
  SkinPanel->SetTileRect(b.corner);
  // A flag picture marked visible but missing keeps the one shown; one marked hidden goes.
  if (!b.webnameVisible) {
    SkinPanel->SetsFlag("");
  } else if (std::string pic = SkinPicture(b.webnameImage); !pic.empty()) {
    SkinPanel->SetsFlag(pic);
    SkinPanel->SetFlagPoint({b.webnamePos.Left, b.webnamePos.Top});
  }
  if (!b.webflagVisible) {
    SkinPanel->SetsBmp("");
  } else if (std::string pic = SkinPicture(b.webflagImage); !pic.empty()) {
    SkinPanel->SetsBmp(pic);
    SkinPanel->SetBmpPoint({b.webflagPos.Left, b.webflagPos.Top});
  }
  if (std::string pic = SkinPicture(b.image); !pic.empty()) {
    SkinPanel->SetsMain(pic);
    // The window never gets smaller than the backdrop picture.
    if (IGPBitmap bmp = SkinBitmap(b.image)) {
      m_BackdropSize = {int(bmp->GetWidth()), int(bmp->GetHeight())};
      SetMinSize(std::max(mainfrm::kFormWidth, m_BackdropSize.cx), std::max(mainfrm::kFormHeight, m_BackdropSize.cy));
    }
  }

  const TTabBkPanel& bk = skin.m_Tabbar.tabbkpanel;
  TabBackgroundPanel->SetHeight(bk.height);
  TabBackgroundPanel->SetTileRect(bk.statuscorner);
  if (bk.visible)
    if (std::string pic = SkinPicture(bk.statusimage); !pic.empty()) {
      TabBackgroundPanel->SetMainImg(pic);
      TabBackgroundPanel->SetDivisionImg(true);
    }

  const TBkPanel& fav = skin.m_Distinctive.favbkpanel;
  FavoritesFinishingPanel->SetTileRect(fav.statuscorner);
  if (std::string pic = SkinPicture(fav.statusimage); !pic.empty()) {
    FavoritesFinishingPanel->SetMainImg(pic);
    FavoritesFinishingPanel->SetDivisionImg(true);
  }
}

void TMainFrm::InitSysButton() {
  const THeader& h = g_SkinControl->m_Header;
  for (auto [btn, item] : {std::pair{closebtn, &h.close}, std::pair{maxbtn, &h.max}, std::pair{minbtn, &h.min},
                           std::pair{resbtn, &h.res}, std::pair{feedbackbtn, &h.feedback},
                           std::pair{skinbtn, &h.skinbtn}})
    StripRule(*btn, *item, {.Type0 = false});
}

void TMainFrm::InitMemuButton() {
  const TSkinControl& skin = *g_SkinControl;
  // Without the shared picture the menu-bar buttons keep their own look and size.
  if (!skin.PictureExists(skin.m_Normal.menuImage)) return;
  for (auto [btn, item] : MenuButtons()) {
    NineGridRule(*btn, skin.m_Normal.menuImage, item->corner, item->statuscount, item->statuslist, {});
    btn->Font().SetName(g_FontName);
    btn->Font().SetSize(g_FontSize);
    btn->SetBounds(btn->Left(), btn->Top(), item->statussize.X, item->statussize.Y);
    PlaceByRule(*btn, item->relyname, item->show, item->statuspos);
  }
}

void TMainFrm::InitAdButton() {
  const TSkinControl& skin = *g_SkinControl;
  const TNormal& n = skin.m_Normal;
  if (NineGridRule(*ADKillBut, n.menuImage, n.menucorner, n.menucount, n.menulist, skin.m_Distinctive.adimage))
    ADKillBut->Font().SetName(g_FontName);
}

void TMainFrm::InitToolButton() {
  const TToolBar& t = g_SkinControl->m_Toolbar;
  const std::tuple<TLumoButton*, const TToolBtn*, const char*> tools[] = {
      {backbtn, &t.backbtn, "后退"},          {forwardbtn, &t.forwardbtn, "前进"},
      {stopbtn, &t.stopbtn, kStopHint},       {refreshbtn, &t.refreshbtn, kRefreshHint},
      {homebtn, &t.homebtn, "首页"},          {favoritebtn, &t.favoritebtn, kFavoriteHint},
      {clearbtn, &t.clearbtn, "清理浏览痕迹"}};
  for (auto [btn, item, hint] : tools) {
    if (SkinPicture(item->statusimage).empty() == false) {
      StripRule(*btn, *item, {.Disabled = true, .Size = false});
      for (vcl::TFont* f : {&btn->Font(), &btn->Canvas()->Font()}) {
        f->SetName(g_FontName);
        f->SetSize(g_FontSize - 1);
      }
      btn->SetHint(hint);
      btn->SetShowHint(true);
    }
    btn->SetStretch(false);
    btn->SetCaptionShowStyle(tcssBottomCenter);
    btn->SetCaption(item->caption);
    btn->SetCaptionShow(item->showcaption);
    // 3. A caption under the picture makes the button taller by the caption's height.
    if (btn->CaptionShow()) {
      const int textHeight = btn->Canvas()->TextHeight(item->caption);
      btn->SetBounds(btn->Left(), btn->Top(), item->statussize.X, textHeight + item->statussize.Y + 2);
      btn->SetBtnPoint({0, std::abs(btn->Canvas()->Font().Size())});
    } else {
      btn->SetBounds(btn->Left(), btn->Top(), item->statussize.X, item->statussize.Y);
      btn->SetBtnPoint({0, 0});
    }
  }
}

void TMainFrm::InitURLFrame() {
  const TEditFrame& f = g_SkinControl->m_Toolbar.urlframe;
  urlframe->SetHeight(f.height);
  if (IGPBitmap bmp = SkinBitmap(f.statusimage)) {
    urlframe->ImgMain = bmp;
    urlframe->SetTileRect(f.corner);
    urlframe->SetDivisionImg(true);
    urlframe->Invalidate();
  }
}

void TMainFrm::InitMemuPic() {
  if (!LumoXPMenuActive) return;
  // The font first: the selection picture is measured against the items it draws.
  LumoXPMenuActive->Font().SetName(g_FontName);
  LumoXPMenuActive->Font().SetSize(g_FontSize);
  if (g_SkinControl) {
    const std::string pic = SkinPicture(g_SkinControl->m_Normal.menuitemImage);
    if (!pic.empty()) LumoXPMenuActive->SetSelectedPic(pic);
  }
}

void TMainFrm::InitDropDown() { StripRule(*dropdownbtn, g_SkinControl->m_Toolbar.dropdownbtn, {}); }

void TMainFrm::InitGo() { StripRule(*gobtn, g_SkinControl->m_Toolbar.gobtn, {}); }

void TMainFrm::InitSreach() {
  const TToolBar& t = g_SkinControl->m_Toolbar;
  const TSreachFrame& s = t.searchframe;
  searchframe->SetHeight(s.height);
  searchframe->SetTileRect(s.corner);
  if (IGPBitmap bmp = SkinBitmap(s.statusimage)) searchframe->ImgMain = bmp;
  searchframe->SetDivisionImg(true);
  searchframe->Invalidate();
  StripRule(*searchbtn, t.searchbtn, {});
  // The selector's strip runs the other way round.
  StripRule(*searchselbtn, t.searchselbtn, {.Reversed = true});
  if (IGPBitmap ico = SkinBitmap("search_baidu.ico")) SearchIcoImg->SetPicture(ico);
  m_SreachWeb = swBaidu;
}

void TMainFrm::InitAddTabBut() {
  const TSkinControl& skin = *g_SkinControl;
  const TDistinctive& d = skin.m_Distinctive;
  auto font = [](vcl::TControl& c) {
    c.Font().SetName(g_FontName);
    c.Font().SetSize(g_FontSize);
  };
  if (skin.PictureExists(d.favoritesbtn.statusimage)) {
    StripRule(*FavoritesShowBut, d.favoritesbtn, {});
    font(*FavoritesShowBut);
    FavoritesShowBut->SetCaption(d.favoritesbtn.caption);
    FavoritesShowBut->SetCaptionShow(!rtl::Trim(d.favoritesbtn.caption).empty());
  }
  if (IGPBitmap bmp = SkinBitmap(d.sidefavoritesbtn.statusimage)) {
    side_favorite_But->ImgMain = bmp;
    SetDivisionImgOf(*side_favorite_But, true);
    side_favorite_But->SetDivisionType(0);
    side_favorite_But->DivisionCount = d.sidefavoritesbtn.statuscount;
    side_favorite_But->SetDivisionUp(Cell(d.sidefavoritesbtn.statuslist[0]));
    side_favorite_But->SetDivisionHot(Cell(d.sidefavoritesbtn.statuslist[1]));
    side_favorite_But->SetDivisionDown(Cell(d.sidefavoritesbtn.statuslist[2]));
  }
  if (skin.PictureExists(d.hidefavoritesbtn.statusimage)) {
    StripRule(*HideSideBut, d.hidefavoritesbtn, {});
    font(*HideSideBut);
  }
  const TNormal& n = skin.m_Normal;
  for (auto [btn, icon] : {std::pair{addfavoritesbut, &d.addfavoriteimage}, std::pair{delfavoritesbut, &d.delfavoriteimage}})
    if (skin.PictureExists(n.btnImage)) {
      font(*btn);
      NineGridRule(*btn, n.btnImage, n.btncorner, n.btncount, n.btnlist, *icon);
    }
  const TSysBtn& add = skin.m_Tabbar.addtabbtn;
  if (skin.PictureExists(add.statusimage)) {
    StripRule(*AddTabBut, add, {});
    font(*AddTabBut);
  }
}

void TMainFrm::InitNewPage() {
  const TDistinctive& d = g_SkinControl->m_Distinctive;
  StripRule(*curpagebtn, d.curpagebtn, {});
  StripRule(*newpagebtn, d.newpagebtn, {});
}

void TMainFrm::InitSound() {
  const TDistinctive& d = g_SkinControl->m_Distinctive;
  StripRule(*soundnobtn, d.soundnobtn, {});
  StripRule(*soundyesbtn, d.soundyesbtn, {});
}

void TMainFrm::InitURLTab() {
  for (int i = 0; i < m_TabList.Count(); ++i) {
    PTabRecord rec = TabAt(i);
    InitTab(*rec->Tab, rec->TabType);
  }
}

void TMainFrm::InitCollectionMemu() {
  for (auto& dir : m_CollectionList) SkinCollectionButton(*dir->pCollectionBut);
}

// A folder button's top, height and pictures; its left and width stay as the bar set them.
void TMainFrm::SkinCollectionButton(TLumoMemuButton& btn) {
  const TSkinControl& skin = *g_SkinControl;
  const TNormal& n = skin.m_Normal;
  const TStateList4& back = skin.m_Toolbar.backbtn.statuslist;
  const TStateList3 cells{back[0], back[1], back[2]};
  btn.SetBounds(btn.Left(), skin.m_Collectionbar.statuspos.Y, btn.Width(), skin.m_Collectionbar.height);
  NineGridRule(btn, n.btnImage, n.btncorner, n.btncount, cells, skin.m_Distinctive.collectiondirimage);
}

void TMainFrm::InitMoveBtn() {
  const TTab& t = g_SkinControl->m_Tabbar;
  for (auto [btn, item, hint] : {std::tuple{leftmovebtn, &t.leftmovebtn, "左移"},
                                 std::tuple{rightmovebtn, &t.rightmovebtn, "右移"}}) {
    const bool exists = !SkinPicture(item->statusimage).empty();
    StripRule(*btn, *item, {.Disabled = true});
    if (exists) {
      btn->SetHint(hint);
      btn->SetShowHint(true);
    }
  }
}

void TMainFrm::InitFavoritesNet() {
  const TSkinControl& skin = *g_SkinControl;
  const TNormal& n = skin.m_Normal;
  for (auto [btn, icon] : {std::pair{onlinebtn, &skin.m_Network.onlineframename},
                           std::pair{offlinebtn, &skin.m_Network.offlineframename}})
    if (NineGridRule(*btn, n.menuImage, n.menucorner, n.menucount, n.menulist, *icon)) btn->Font().SetName(g_FontName);
}

std::vector<std::pair<TLumoMemuButton*, const TMenuBtn*>> TMainFrm::MenuButtons() const {
  const TMenuBar& m = g_SkinControl->m_Menubar;
  return {{filemenubtn, &m.filemenu}, {viewmemubtn, &m.viewmemu},   {favoritesmemubtn, &m.favoritesmemu},
          {collectionmemubtn, &m.collectionmemu}, {toolmenubtn, &m.toolmenu}, {helpmenubtn, &m.helpmenu}};
}

// ---- skin change ---------------------------------------------------------------------------------

void TMainFrm::MsgSetSkin(vcl::TMessage&) {
  if (!g_SkinControl) return;
  // The new name from User.ini; the skin is read from the program folder's Skin/<name> (a folder
  // given at start-up is for that start only). The records keep what the new file does not say.
  LoadConfig(m_ProgramFolder);
  g_SkinControl->SetSkinPath(g_SkinPath);
  g_SkinControl->SetSkinFolder(rtl::PathJoin(rtl::PathJoin(m_ProgramFolder, "Skin"), g_SkinPath));
  // A skin that cannot be used gives "Default" for this run; when neither loads, the records
  // keep the skin on show.
  g_SkinControl->LoadSkinOrDefault("Qelm");
  // Both passes on the same controls; the tabs follow, and the sheets' resize tells the page host
  // where the page area now is. Drawing is coalesced into one repaint.
  InitSkin();
  GetMaxMinTabCount();
  SetElementPos(true);
  rtl::Trace("skin", 0, g_SkinPath);
  if (m_Link) m_Link->IPC_ReLoadSkin();
}

// ---- one tab -------------------------------------------------------------------------------------

void TMainFrm::InitTab(TLumoSkinTabButton& URLTab, TBrType TabStyle) {
  if (!g_SkinControl) return;
  const TTab& t = g_SkinControl->m_Tabbar;
  if (std::string pic = SkinPicture(t.tabbar.statusimage); !pic.empty()) URLTab.SetTabImg(pic);
  if (IGPBitmap bmp = SkinBitmap(t.startico)) URLTab.ImgStart = bmp;
  // Assigned, not through CloseImg, which keeps a strip already loaded: a skin change must
  // replace it.
  if (IGPBitmap bmp = SkinBitmap(t.closeico)) URLTab.ImgMainClose = bmp;
  if (std::string pic = SkinPicture(t.loadingico); !pic.empty()) URLTab.SetTurnImg(pic);
  if (TabStyle == tttStart)
    URLTab.SetDrawURLIco(tisStartIco);
  else
    URLTab.IcoImg = g_SkinControl->SkinFolder().empty() ? t.defaultico
                                                         : rtl::PathJoin(g_SkinControl->SkinFolder(), t.defaultico);
  if (std::string pic = SkinPicture(t.defaultico); !pic.empty()) URLTab.SetDefaultImg(pic);
  URLTab.Font().SetName(g_FontName);
  URLTab.SetDrawed(true);
}
