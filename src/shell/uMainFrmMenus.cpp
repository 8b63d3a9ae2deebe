// TMainFrm: the menu bar and its popup menus, the menu commands, the logo's menu, the status
// bar's toggles, the Internet options command, the message box and the about box.
#include <initializer_list>

#include "platform/os/PrivateFiles.h"
#include "platform/os/Launcher.h"
#include "platform/rtl/Strings.h"
#include "platform/rtl/System.h"
#include "platform/rtl/Trace.h"
#include "shell/uMainFrm.h"
#include "shell/uMessageFrms.h"
#include "shell/uSkinFrm.h"

namespace {

// ShowPrompt shows this when no network-settings program could be started.
constexpr char kNoNetworkSettingsText[] = "未找到系统的网络设置程序";

// A stored picture into an image list (an empty cell when there is none).
void AddResImage(vcl::TImageList& list, const char* name) {
  // The bitmap matches the list's cell. Only the overlap of cell and picture is copied, from the
  // top-left, so a larger picture is cropped. A missing picture still adds a blank cell, which
  // keeps later indices in step.
  vcl::TBitmap image(list.Width(), list.Height());
  if (IGPBitmap pic = ResPicture(name))
    for (int y = 0; y < std::min<int>(list.Height(), pic->GetHeight()); ++y)
      for (int x = 0; x < std::min<int>(list.Width(), pic->GetWidth()); ++x) image.SetPixelARGB(x, y, pic->GetPixel(x, y));
  list.Add(image);
}

}  // namespace

// ---- menus ------------------------------------------------------------------------------------------

void TMainFrm::CreateMenus() {
  // The order sets the image indices: menu_clear 0, menu_feedback 1, menu_home 2, menu_list 3. The
  // items below use these, for example N24 uses 2 and N40 uses 3. In FavoritesImageList, fav_item
  // is 0 and fav_folder is 1.
  AddResImage(MenuImageList, "menu_clear");
  AddResImage(MenuImageList, "menu_feedback");
  AddResImage(MenuImageList, "menu_home");
  AddResImage(MenuImageList, "menu_list");
  AddResImage(FavoritesImageList, "fav_item");
  AddResImage(FavoritesImageList, "fav_folder");

  auto menu = [this](std::unique_ptr<vcl::TPopupMenu>& m, vcl::TImageList* images) -> vcl::TMenuItem& {
    // Each popup is owned through its unique_ptr member and has automatic hotkeys turned off. The
    // lambda returns the root, where items are added.
    m = std::make_unique<vcl::TPopupMenu>(this);
    m->Images = images;
    m->AutoHotkeys = false;
    return m->Items();
  };
  // An item: name, caption, handler, image index.
  auto item = [](vcl::TMenuItem& root, const char* name, const char* caption, std::function<void()> click = nullptr,
                 int image = -1) -> vcl::TMenuItem& {
    // A handler is wired only when one is given, so the "-" separators get none.
    vcl::TMenuItem& i = root.Add(caption);
    i.Name = name;
    i.ImageIndex = image;
    if (click) i.OnClick = [click](vcl::TObject*) { click(); };
    return i;
  };

  vcl::TMenuItem& file = menu(FileMemu, nullptr);
  item(file, "N5", "新建起始页", [this] { N5Click(); }, 0);
  item(file, "N6", "保存网页", [this] { N6Click(); });
  item(file, "N7", "-");
  item(file, "N9", "关闭当前标签页", [this] { N9Click(); });
  item(file, "N10", "关闭所有标签页", [this] { N10Click(); });
  item(file, "N19", "-");
  item(file, "N34", "查看源代码", [this] { N34Click(); });
  item(file, "N22", "-");
  item(file, "N25", "退出", [this] { N25Click(); });

  vcl::TMenuItem& view = menu(ViewMemu, &MenuImageList);
  item(view, "N1", "停止", [this] { N1Click(); });
  item(view, "N8", "全部停止", [this] { N8Click(); });
  item(view, "N14", "-");
  item(view, "N16", "刷新", [this] { N16Click(); });
  item(view, "N17", "刷新全部", [this] { N17Click(); });
  item(view, "N20", "-");
  item(view, "N23", "页面内查找", [this] { N23Click(); });
  item(view, "N24", "主页", [this] { N24Click(); }, 2);

  vcl::TMenuItem& fav = menu(FavoritesMemu, &FavoritesImageList);
  // The five fixed favourites entries, the separator included, carry kFixedFavoritesTag.
  item(fav, "N2", "添加至收藏夹", [this] { N2Click(); }).Tag = kFixedFavoritesTag;
  item(fav, "N11", "整理收藏夹", [this] { N11Click(); }).Tag = kFixedFavoritesTag;
  item(fav, "N55", "导入IE收藏夹", [this] { N55Click(); }).Tag = kFixedFavoritesTag;
  item(fav, "IE1", "收藏夹导出到IE", [this] { IE1Click(); }).Tag = kFixedFavoritesTag;
  item(fav, "N37", "-").Tag = kFixedFavoritesTag;

  menu(CollectionMemu, &FavoritesImageList);  // filled from the recommended sites

  vcl::TMenuItem& tool = menu(ToolMemu, &MenuImageList);
  item(tool, "N3", "清理上网记录", [this] { N3Click(); }, 0);
  item(tool, "N35", "-");
  item(tool, "N27", "设为默认浏览器", [this] { N27Click(); });
  item(tool, "Internet1", "Internet选项", [this] { Internet1Click(); });

  vcl::TMenuItem& help = menu(HelpMemu, &MenuImageList);
  item(help, "N4", "意见反馈", [this] { N4Click(); }, 1);
  item(help, "N13", "关注官方微博", [this] { N13Click(); });
  item(help, "N28", "-");
  item(help, "N36", "检查更新", [this] { N36Click(); });
  item(help, "N29", "关于", [this] { N29Click(); });

  // LogoImageClick enables items 0 and 1 by position, so restore must stay first and maximise
  // second.
  vcl::TMenuItem& sys = menu(SysPopupMenu, nullptr);
  item(sys, "N15", "还原", [this] { N15Click(); });
  item(sys, "N18", "最大化", [this] { N18Click(); });
  item(sys, "N26", "最小化", [this] { N26Click(); });
  item(sys, "N32", "-");
  item(sys, "N33", "关闭", [this] { N33Click(); });

  vcl::TMenuItem& online = menu(OnlinePopupMenu, &MenuImageList);
  item(online, "N41", "上传收藏夹", [this] { N41Click(); });
  item(online, "N40", "获得收藏夹列表", [this] { N40Click(); }, 3);
  item(online, "N42", "-");
  item(online, "N43", "退出登录", [this] { N43Click(); });

  // The search popup is touched only if it already exists at this point.
  if (SreachPopmemu) SreachPopmemu->AutoHotkeys = false;

  // The menu bar. A button's pressed look also goes when its menu closes, chosen or not.
  for (auto [button, m] : {std::pair{filemenubtn, FileMemu.get()}, std::pair{viewmemubtn, ViewMemu.get()},
                           std::pair{favoritesmemubtn, FavoritesMemu.get()},
                           std::pair{collectionmemubtn, CollectionMemu.get()}, std::pair{toolmenubtn, ToolMemu.get()},
                           std::pair{helpmenubtn, HelpMemu.get()}}) {
    // Each menu-bar button opens its own popup. When that popup closes, chosen or not, the button
    // returns to msNone and the state is traced.
    button->OnClick = [this, button, m](vcl::TObject*) { PopupMenuOf(button, m); };
    m->OnClose = [button](vcl::TObject*) {
      button->SetMemuState(msNone);
      rtl::Trace("menu-closed", 0, button->Name() + " " + std::to_string(int(button->MemuState())));
    };
  }
  feedbackbtn->OnClick = [this](vcl::TObject*) { feedbackbtnClick(); };
  skinbtn->OnClick = [this](vcl::TObject*) { OpenSkin(); };
  LogoImage->OnClick = [this](vcl::TObject*) { LogoImageClick(); };
  newpagebtn->OnClick = [this](vcl::TObject*) { newpagebtnClick(); };
  curpagebtn->OnClick = [this](vcl::TObject*) { curpagebtnClick(); };
  soundyesbtn->OnClick = [this](vcl::TObject*) { soundyesbtnClick(); };
  soundnobtn->OnClick = [this](vcl::TObject*) { soundnobtnClick(); };
  // Focus entering the page area stands in for clicks there, which the message hook never sees.
  URLPageControl->OnPageEnter = [this](vcl::TObject*) { PageTookFocus(); };
  onlinebtn->OnClick = [this](vcl::TObject*) { onlinebtnClick(); };
  offlinebtn->OnClick = [this](vcl::TObject*) { offlinebtnClick(); };
}

std::vector<vcl::TPopupMenu*> TMainFrm::Menus() const {
  // Nine popups; any that was never created is a null entry.
  return {FileMemu.get(), ViewMemu.get(),      FavoritesMemu.get(), CollectionMemu.get(),   ToolMemu.get(),
          HelpMemu.get(), SreachPopmemu.get(), SysPopupMenu.get(),  OnlinePopupMenu.get()};
}

vcl::TMenuItem* TMainFrm::FindMenuItem(std::string_view name) const {
  // Searches only the top-level items, menu by menu in Menus() order. The first name match wins,
  // and nullptr is returned when there is none.
  for (vcl::TPopupMenu* m : Menus()) {
    if (!m) continue;
    for (int i = 0; i < m->Items().Count(); ++i)
      if (m->Items()[i].Name == name) return m->Items().Items(i);
  }
  return nullptr;
}

void TMainFrm::PopupMenuOf(TLumoMemuButton* button, vcl::TPopupMenu* menu) {
  if (!button || !menu) return;
  // The button's bottom-left corner, in its parent's coordinates, is converted to a screen point
  // so the popup opens just below the button.
  const vcl::TPoint at = button->Parent()->ClientToScreen({button->Left(), button->Top() + button->Height()});
  menu->Popup(at.X, at.Y);
  rtl::Trace("menu-popup", menu->IsOpen(), button->Name() + " " + std::to_string(int(button->MemuState())));
}

// ---- the application's hooks -----------------------------------------------------------------------

void TMainFrm::InstallMessageHook() {
  // Without an application object nothing is installed and the flag stays unset.
  if (!vcl::Application) return;
  m_HooksInstalled = true;
  // These assignments replace any handlers the application had before.
  vcl::Application->OnMessage = [this](vcl::TMsg& msg, bool& handled) { WinMsg(msg, handled); };
  vcl::Application->OnDeactivate = [this](vcl::TObject*) { ApplicationEventsDeactivate(); };
}

void TMainFrm::WinMsg(vcl::TMsg& Msg, bool&) {
  // Presses inside an open menu never arrive here: the menu's grab takes them first.
  if (Msg.message != vcl::WM_LBUTTONDOWN && Msg.message != vcl::WM_RBUTTONDOWN) return;
  // The press's screen point is checked against the suggestion window unless the form is closing.
  if (!m_bClose) TestingAddressFrm(Msg.pt.X, Msg.pt.Y);
  ReleaseMenuButtons();
}

void TMainFrm::PageTookFocus() {
  // Presses in the page go to the page host and never reach the hook: the page taking the
  // focus stands for them, and that press lies outside the suggestion window.
  if (m_bClose) return;
  // The dropdown toggle is reset so that its next press opens the list again.
  bAddressState = false;
  HideAddressWindow();
  ReleaseMenuButtons();
}

void TMainFrm::ApplicationEventsDeactivate() {
  // Losing activation closes the suggestion list and releases the menu buttons, like a press
  // outside.
  bAddressState = false;
  HideAddressWindow();
  ReleaseMenuButtons();
}

void TMainFrm::ReleaseMenuButtons() {
  for (TLumoMemuButton* b : {filemenubtn, viewmemubtn, favoritesmemubtn, collectionmemubtn, toolmenubtn, helpmenubtn})
    if (b) b->SetMemuState(msNone);
  ReleaseFolderButtons();
}

// ---- commands ---------------------------------------------------------------------------------------

PTabRecord TMainFrm::HotTab() {
  // Out of range, for example -1 or past the last tab, gives nullptr, so callers must check it.
  if (m_HotTabPos < 0 || m_HotTabPos >= m_TabList.Count()) return nullptr;
  return TabAt(m_HotTabPos);
}

void TMainFrm::N6Click() {
  // Does nothing without a hot tab or a link to the page process.
  if (PTabRecord tab = HotTab(); tab && m_Link) m_Link->IPC_SaveWeb(tab->TabID);
}

void TMainFrm::N9Click() {
  if (PTabRecord tab = HotTab()) OnCloseTab(tab->Tab.get(), tab->TabID);
}

void TMainFrm::N34Click() {
  if (PTabRecord tab = HotTab(); tab && m_Link) m_Link->IPC_ShowSource(tab->TabID);
}

void TMainFrm::N1Click() {
  if (PTabRecord tab = HotTab(); tab && m_Link) m_Link->IPC_Pause(tab->TabID);
}

void TMainFrm::N8Click() {
  if (!m_Link) return;
  for (int i = 0; i < m_TabList.Count(); ++i)
    if (PTabRecord tab = TabAt(i); tab->TabType == tttURL) m_Link->IPC_Pause(tab->TabID);
}

void TMainFrm::N16Click() {
  if (PTabRecord tab = HotTab(); tab && m_Link) m_Link->IPC_Ref(tab->TabID);
}

void TMainFrm::N17Click() {
  if (!m_Link) return;
  for (int i = 0; i < m_TabList.Count(); ++i)
    if (PTabRecord tab = TabAt(i); tab->TabType == tttURL) m_Link->IPC_Ref(tab->TabID);
}

void TMainFrm::N23Click() {
  if (PTabRecord tab = HotTab(); tab && m_Link) m_Link->IPC_Find(tab->TabID);
}

// These three each open their address in a new tab.
void TMainFrm::N24Click() { CreateTab(g_HomeURL, true, tttURL); }
void TMainFrm::feedbackbtnClick() { CreateTab(g_FeedbackURL, true, tttURL); }
void TMainFrm::N13Click() { CreateTab(g_WeiboURL, true, tttURL); }

void TMainFrm::N29Click() {
  // The about box is created on first use and then reused; Show runs only while it is hidden.
  if (!m_AboutFrm) m_AboutFrm = std::make_unique<TAboutFrm>(m_CurrVer);
  if (!m_AboutFrm->Visible()) m_AboutFrm->Show();
}

void TMainFrm::LogoImageClick() {
  if (!SysPopupMenu) return;
  vcl::TMenuItem& items = SysPopupMenu->Items();
  // Restore is enabled only while the restore button shows, and maximise only while the maximise
  // button shows.
  items[0].Enabled = resbtn->Visible();
  items[1].Enabled = maxbtn->Visible();
  // The menu opens 5 px from the client's left, just below the logo.
  const vcl::TPoint at = ClientToScreen({5, LogoImage->Top() + LogoImage->Height()});
  SysPopupMenu->Popup(at.X, at.Y);
}

// ---- Internet options --------------------------------------------------------------------------------

const std::vector<std::vector<std::string>>& TMainFrm::InternetOptionsPrograms() {
  // Each entry is an argument list whose first element is a program name looked up on PATH.
  static const std::vector<std::vector<std::string>> programs{{"gnome-control-center", "network"},
                                                             {"systemsettings", "kcm_proxy"}};
  return programs;
}

void TMainFrm::Internet1Click() {
  // The programs are tried in order. One not found is skipped, and its name is replaced by the
  // full path before launch.
  for (const std::vector<std::string>& argv : InternetOptionsPrograms()) {
    const std::string program = os::FindOnPath(argv[0]);
    if (program.empty()) continue;
    std::vector<std::string> args = argv;
    args[0] = program;
    // The first successful launch ends the search. Example: with no gnome-control-center found,
    // systemsettings is tried next.
    if (os::LaunchUserProgram({{}, {}, args}).Ok) return;
  }
  // Reached only when every program was missing or failed to start.
  ShowPrompt(kNoNetworkSettingsText);
}

// ---- toggles ------------------------------------------------------------------------------------------

void TMainFrm::SwapToggle(TLumoButton& clicked, TLumoButton& partner, TNewPage newPage, bool isSound) {
  // The partner takes the clicked button's place and shows; the clicked one hides.
  partner.SetBounds(clicked.Left(), clicked.Top(), partner.Width(), partner.Height());
  partner.Show();
  clicked.Hide();
  {
    // Both fields change under m_TabListCS, the lock SendConfig holds while copying them, so a
    // copy never mixes old and new values.
    rtl::TLockGuard lock(m_TabListCS);
    m_Config.NewPage = newPage;
    m_Config.IsSound = isSound;
  }
  // Called after the block closes, because SendConfig takes the same lock itself.
  SendConfig();
}

// Each click passes the other setting's current value, so only one of the two settings changes.
void TMainFrm::newpagebtnClick() { SwapToggle(*newpagebtn, *curpagebtn, npCurr, m_Config.IsSound); }
void TMainFrm::curpagebtnClick() { SwapToggle(*curpagebtn, *newpagebtn, npNew, m_Config.IsSound); }
void TMainFrm::soundyesbtnClick() { SwapToggle(*soundyesbtn, *soundnobtn, m_Config.NewPage, false); }
void TMainFrm::soundnobtnClick() { SwapToggle(*soundnobtn, *soundyesbtn, m_Config.NewPage, true); }

void TMainFrm::SendConfig() {
  if (!m_Link) return;
  TConfig c;
  {
    rtl::TLockGuard lock(m_TabListCS);
    // The copy is made under the lock and sent after it is released.
    c = m_Config;
  }
  m_Link->IPC_Config(int32_t(c.NewPage), c.IsSound, c.IsKillAD);
  rtl::Trace("config", 0, std::string("NewPage=") + std::to_string(int(c.NewPage)) + " IsSound=" + (c.IsSound ? "1" : "0"));
}

// ---- dialogs ---------------------------------------------------------------------------------------

void TMainFrm::ShowPrompt(const std::string& text) {
  rtl::Trace("prompt", 0, text);
  // A prompt callback in the options replaces the dialog entirely.
  if (m_Options.OnPrompt) {
    m_Options.OnPrompt(text);
    return;
  }
  // The dialog is created once. While it is visible, a new text is traced but not shown.
  if (!m_PromptFrm) m_PromptFrm = std::make_unique<TPromptFrm>();
  if (m_PromptFrm->Visible()) return;
  m_PromptFrm->SetShowCaption(text);
  m_PromptFrm->Show();
}

void TMainFrm::OpenSkin() {
  // A new chooser each time: the list is read afresh and nothing is selected.
  auto frm = std::make_unique<TSkinFrm>(m_ProgramFolder, Handle());
  // m_SkinFrm points at the chooser only while its modal loop runs, and frm destroys the chooser
  // when the method returns.
  m_SkinFrm = frm.get();
  frm->ShowModal();
  m_SkinFrm = nullptr;
}
