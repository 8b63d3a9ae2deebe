// The tray icon's GTK side: GtkStatusIcon, the X11 XEmbed tray icon. It is deprecated in GTK 3
// but present in 3.24 and works on any X tray; a StatusNotifierItem would need a D-Bus watcher
// and another library, absent on plain X. Its deprecation warnings are silenced in this file only.
#include <gtk/gtk.h>

#include "platform/vcl/TrayIcon.h"

G_GNUC_BEGIN_IGNORE_DEPRECATIONS

namespace vcl::detail {

namespace {

GdkPixbuf* ToPixbuf(const gp::IGPBitmap& icon) {
  if (!icon || icon->GetWidth() <= 0 || icon->GetHeight() <= 0) return nullptr;
  const int w = icon->GetWidth(), h = icon->GetHeight();
  GdkPixbuf* pb = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, w, h);
  if (!pb) return nullptr;
  guchar* px = gdk_pixbuf_get_pixels(pb);
  const int stride = gdk_pixbuf_get_rowstride(pb);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const gp::ARGB c = icon->GetPixel(x, y);
      guchar* p = px + y * stride + x * 4;
      p[0] = (c >> 16) & 0xFF;
      p[1] = (c >> 8) & 0xFF;
      p[2] = c & 0xFF;
      p[3] = c >> 24;
    }
  return pb;
}

class TGtkTrayPeer : public TTrayPeer {
 public:
  explicit TGtkTrayPeer(TTrayIcon& icon) : icon_(icon), status_(gtk_status_icon_new()) {
    gtk_status_icon_set_visible(status_, FALSE);
    g_signal_connect(status_, "activate", G_CALLBACK(OnActivate), this);
    g_signal_connect(status_, "notify::embedded", G_CALLBACK(OnPlaceChanged), this);
    g_signal_connect(status_, "size-changed", G_CALLBACK(OnSizeChanged), this);
  }
  ~TGtkTrayPeer() override {
    if (idle_) g_source_remove(idle_);
    g_signal_handlers_disconnect_by_data(status_, this);
    gtk_status_icon_set_visible(status_, FALSE);
    g_object_unref(status_);
  }
  void SetIcon(const gp::IGPBitmap& icon) override {
    if (GdkPixbuf* pb = ToPixbuf(icon)) {
      gtk_status_icon_set_from_pixbuf(status_, pb);
      g_object_unref(pb);
    }
  }
  void SetHint(const std::string& hint) override {
    gtk_status_icon_set_tooltip_text(status_, hint.c_str());
    gtk_status_icon_set_title(status_, hint.c_str());
  }
  void SetVisible(bool visible) override { gtk_status_icon_set_visible(status_, visible); }

 private:
  static void OnActivate(GtkStatusIcon*, gpointer self) {
    static_cast<TGtkTrayPeer*>(self)->icon_.NativeClicked();
  }
  static void OnPlaceChanged(GtkStatusIcon*, GParamSpec*, gpointer self) {
    static_cast<TGtkTrayPeer*>(self)->Report();
  }
  static gboolean OnSizeChanged(GtkStatusIcon*, gint, gpointer self) {
    // The geometry is known only after the tray has allocated the icon.
    auto* peer = static_cast<TGtkTrayPeer*>(self);
    if (!peer->idle_)
      peer->idle_ = g_idle_add(
          +[](gpointer p) -> gboolean {
            auto* me = static_cast<TGtkTrayPeer*>(p);
            me->idle_ = 0;
            me->Report();
            return G_SOURCE_REMOVE;
          },
          peer);
    return FALSE;
  }
  void Report() {
    const bool embedded = gtk_status_icon_is_embedded(status_);
    TRect rect;
    GdkRectangle area{};
    if (embedded && gtk_status_icon_get_geometry(status_, nullptr, &area, nullptr))
      rect = Bounds(area.x, area.y, area.width, area.height);
    icon_.NativeEmbedded(embedded, rect);
  }

  TTrayIcon& icon_;
  GtkStatusIcon* status_;
  guint idle_ = 0;
};

}  // namespace

std::unique_ptr<TTrayPeer> CreateGtkTrayPeer(TTrayIcon& icon) {
  return std::make_unique<TGtkTrayPeer>(icon);
}

}  // namespace vcl::detail

G_GNUC_END_IGNORE_DEPRECATIONS
