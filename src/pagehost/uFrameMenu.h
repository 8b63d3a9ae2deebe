// The page frames' popup menu: our own popup window on the host form, drawn by a skinned-menu
// component with the page frame's settings. The frame gives it the font of User.ini [FONT] and
// the skin's selection picture (InitSkin) at creation and again on every skin change.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "controls/LumoXPMenu.h"
#include "pagehost/uFrameFactory.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Menus.h"

namespace pagehost {

class TFrameMenu {
 public:
  explicit TFrameMenu(vcl::TForm& host);
  bool HostAlive() const { return !m_Host.expired(); }
  // Font and selection picture, then activation again, which re-reads the skin's menu colour
  // and corner.
  void ApplySkin(const TFrameMenuSkin& skin);
  void Popup(const std::vector<TMenuItem>& items, int rootX, int rootY);

  TLumoXPMenu& XPMenu() { return m_XPMenu; }
  vcl::TPopupMenu& Menu() { return m_Menu; }

 private:
  std::weak_ptr<int> m_Host;
  vcl::TPopupMenu m_Menu;
  TLumoXPMenu m_XPMenu;
};

// The desktop's end: one menu for the application's main form, made on the first popup with the
// skin the frames gave last.
class TFrameMenuHolder {
 public:
  void SetSkin(const TFrameMenuSkin& skin);
  void Popup(const std::vector<TMenuItem>& items, int rootX, int rootY);
  TFrameMenu* Menu() const { return m_Menu.get(); }
  // The host form is going: the menu, which refers to it, goes first.
  void Drop() {
    m_Menu.reset();
    m_MenuHost = nullptr;
  }

 private:
  std::unique_ptr<TFrameMenu> m_Menu;
  vcl::TForm* m_MenuHost = nullptr;
  TFrameMenuSkin m_Skin;
  bool m_HaveSkin = false;
};

}  // namespace pagehost
