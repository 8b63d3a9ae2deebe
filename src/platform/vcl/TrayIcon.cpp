/*
 * Keeps the icon, hint and visibility in the model and makes the native side on first show. That
 * is the GTK peer when the running backend is named "gtk", else a recording double whose record
 * TrayOf returns. The native side reports embedding and clicks through NativeEmbedded and
 * NativeClicked; the headless helpers call those same methods.
 */
#include "platform/vcl/TrayIcon.h"

#include <cstring>

#include "platform/rtl/Trace.h"
#include "platform/vcl/Forms.h"

namespace vcl {

namespace {

class TRecordingTrayPeer : public TTrayPeer {
 public:
  void SetIcon(const gp::IGPBitmap& icon) override {
    Record.IconWidth = icon ? icon->GetWidth() : 0;
    Record.IconHeight = icon ? icon->GetHeight() : 0;
  }
  void SetHint(const std::string& hint) override { Record.Hint = hint; }
  void SetVisible(bool visible) override { Record.Visible = visible; }
  // Exists starts true, so TrayOf tells a made peer from none, whose default record has Exists
  // false.
  headless::TTrayRecord Record = [] {
    headless::TTrayRecord r;
    r.Exists = true;
    return r;
  }();
};

std::unique_ptr<TTrayPeer> CreatePeer(TTrayIcon& icon) {
  // Without an Application, or under any other backend, the icon gets the recording double.
  if (Application && std::strcmp(Application->Backend().Name(), "gtk") == 0)
    return detail::CreateGtkTrayPeer(icon);
  return std::make_unique<TRecordingTrayPeer>();
}

}  // namespace

TTrayIcon::TTrayIcon() = default;
TTrayIcon::~TTrayIcon() = default;

void TTrayIcon::SetIcon(gp::IGPBitmap icon) {
  icon_ = std::move(icon);
  if (peer_) peer_->SetIcon(icon_);
}

void TTrayIcon::SetHint(const std::string& hint) {
  hint_ = hint;
  if (peer_) peer_->SetHint(hint_);
}

void TTrayIcon::SetVisible(bool visible) {
  if (visible_ == visible) return;
  visible_ = visible;
  // The peer is made once, on the first show, and is given the icon and hint before it turns
  // visible. Hiding keeps it.
  if (visible && !peer_) {
    peer_ = CreatePeer(*this);
    peer_->SetIcon(icon_);
    peer_->SetHint(hint_);
  }
  if (peer_) peer_->SetVisible(visible);
}

void TTrayIcon::NativeEmbedded(bool embedded, const TRect& screenRect) {
  const TRect rect = embedded ? screenRect : TRect{};
  // A repeated report with the same state and place does nothing. A moved icon updates its place
  // and is traced, but only a change of state fires OnEmbeddedChanged.
  if (embedded == embedded_ && rect == rect_) return;
  const bool changed = embedded != embedded_;
  embedded_ = embedded;
  rect_ = rect;
  if (embedded && !rect.IsEmpty())
    rtl::Trace("tray-icon", 0,
               std::to_string(rect.Left) + " " + std::to_string(rect.Top) + " " +
                   std::to_string(rect.Width()) + " " + std::to_string(rect.Height()));
  if (changed && OnEmbeddedChanged) OnEmbeddedChanged(this);
}

void TTrayIcon::NativeClicked() {
  if (OnClick) OnClick(this);
}

namespace headless {

TTrayRecord TrayOf(const TTrayIcon& icon) {
  auto* p = dynamic_cast<TRecordingTrayPeer*>(icon.Peer());
  return p ? p->Record : TTrayRecord{};
}

void EmbedTrayIcon(TTrayIcon& icon, bool embedded, const TRect& screenRect) {
  icon.NativeEmbedded(embedded, screenRect);
}

void ClickTrayIcon(TTrayIcon& icon) { icon.NativeClicked(); }

}  // namespace headless

}  // namespace vcl
