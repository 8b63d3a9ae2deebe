// TTrayIcon: an icon in the desktop's notification area (the X11 system tray, XEmbed), with a
// hint and a left click. A desktop may have no tray at all (plain X, a kiosk): Embedded() tells
// whether the icon sits in one now, and OnEmbeddedChanged reports every change, so a window
// hides itself only while its icon can bring it back. Once embedded, the icon's screen
// rectangle is traced as "tray-icon" (for tests that click it).
//
// Backends: GTK shows a GtkStatusIcon; headless keeps a recording double that a test embeds
// and clicks through the headless helpers below. Window thread only.
#pragma once

#include <memory>
#include <string>

#include "platform/gdiplus/GPBitmap.h"
#include "platform/vcl/Controls.h"

namespace vcl {

class TTrayIcon;

// The native side of one tray icon.
class TTrayPeer {
 public:
  virtual ~TTrayPeer() = default;
  virtual void SetIcon(const gp::IGPBitmap& icon) = 0;
  virtual void SetHint(const std::string& hint) = 0;
  virtual void SetVisible(bool visible) = 0;
};

class TTrayIcon : public TObject {
 public:
  TTrayIcon();
  ~TTrayIcon() override;
  TTrayIcon(const TTrayIcon&) = delete;
  TTrayIcon& operator=(const TTrayIcon&) = delete;

  const gp::IGPBitmap& Icon() const { return icon_; }
  void SetIcon(gp::IGPBitmap icon);
  const std::string& Hint() const { return hint_; }
  void SetHint(const std::string& hint);
  // Off by default; on, the icon asks the tray for a place (the native side is made then).
  bool Visible() const { return visible_; }
  void SetVisible(bool visible);

  bool Embedded() const { return embedded_; }
  // The icon's place on the screen while embedded; empty otherwise.
  TRect ScreenRect() const { return rect_; }

  TNotifyEvent OnClick;             // a left click on the icon
  TNotifyEvent OnEmbeddedChanged;   // Embedded() changed

  // Backend: the tray took the icon (with its place) or let it go; the user left-clicked it.
  void NativeEmbedded(bool embedded, const TRect& screenRect);
  void NativeClicked();
  TTrayPeer* Peer() const { return peer_.get(); }

 private:
  gp::IGPBitmap icon_;
  std::string hint_;
  bool visible_ = false;
  bool embedded_ = false;
  TRect rect_;
  std::unique_ptr<TTrayPeer> peer_;
  std::shared_ptr<int> life_ = std::make_shared<int>(0);
};

namespace detail {
// GTK's tray peer (TrayIconGtk.cpp).
std::unique_ptr<TTrayPeer> CreateGtkTrayPeer(TTrayIcon& icon);
}  // namespace detail

namespace headless {
// The recording double: what the icon asked of the tray.
struct TTrayRecord {
  bool Exists = false;  // the native side was made
  bool Visible = false;
  std::string Hint;
  int IconWidth = 0, IconHeight = 0;
};
TTrayRecord TrayOf(const TTrayIcon& icon);
// A tray takes the icon at screenRect (or lets it go); a left click on it.
void EmbedTrayIcon(TTrayIcon& icon, bool embedded, const TRect& screenRect = {});
void ClickTrayIcon(TTrayIcon& icon);
}  // namespace headless

}  // namespace vcl
