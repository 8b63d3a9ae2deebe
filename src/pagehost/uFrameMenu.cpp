/*
 * TFrameMenuHolder builds one popup menu on the application's main form only when it is first
 * needed. It rebuilds the menu when that form is gone or has changed, and keeps the last skin so a
 * new menu gets it at once. TFrameMenu refills its items on every popup, wraps each command so an
 * empty one does nothing, and hands the menu to m_XPMenu for drawing before showing it.
 */
#include "pagehost/uFrameMenu.h"

namespace pagehost {

TFrameMenu::TFrameMenu(vcl::TForm& host) : m_Host(host.LifeToken()), m_Menu(&host), m_XPMenu(host) {
  m_XPMenu.LoadStored(16772826, 8);
}

void TFrameMenu::ApplySkin(const TFrameMenuSkin& skin) {
  m_XPMenu.Font().SetName(skin.FontName);
  m_XPMenu.Font().SetSize(skin.FontSize);
  if (!skin.SelectedPic.empty()) m_XPMenu.SetSelectedPic(skin.SelectedPic);
  m_XPMenu.SetActive(true);
}

void TFrameMenu::Popup(const std::vector<TMenuItem>& items, int rootX, int rootY) {
  // Any menu still open closes before its items are cleared.
  m_Menu.CloseMenu();
  m_Menu.Items().Clear();
  for (const TMenuItem& item : items) {
    std::function<void()> run = item.OnClick;
    vcl::TMenuItem& mi = m_Menu.Items().Add(item.Caption, [run](vcl::TObject*) {
      if (run) run();
    });
    mi.Enabled = item.Enabled && bool(item.OnClick);  // an item without a command shows disabled
  }
  // Runs after the items are added so the new items take the skin.
  m_XPMenu.InitComponent(&m_Menu);
  m_Menu.Popup(rootX, rootY);
}

void TFrameMenuHolder::SetSkin(const TFrameMenuSkin& skin) {
  // Every new frame gives the settings again: only a change re-reads the skin's files.
  if (m_HaveSkin && skin == m_Skin) return;
  m_Skin = skin;
  m_HaveSkin = true;
  // A menu whose host is gone is left alone; the next Popup rebuilds it with the stored skin.
  if (m_Menu && m_Menu->HostAlive()) m_Menu->ApplySkin(skin);
}

void TFrameMenuHolder::Popup(const std::vector<TMenuItem>& items, int rootX, int rootY) {
  vcl::TForm* host = vcl::Application ? vcl::Application->MainForm() : nullptr;
  if (!host || items.empty()) return;
  // A menu made on a form that is gone or no longer the main form is dropped.
  if (m_Menu && (!m_Menu->HostAlive() || m_MenuHost != host)) m_Menu.reset();
  if (!m_Menu) {
    m_Menu = std::make_unique<TFrameMenu>(*host);
    m_MenuHost = host;
    if (m_HaveSkin) m_Menu->ApplySkin(m_Skin);
  }
  m_Menu->Popup(items, rootX, rootY);
}

}  // namespace pagehost
