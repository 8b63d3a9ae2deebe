// What the GTK backend's units share: the drawing surface every container peer paints through,
// the helpers that place native children and translate their input, and the makers of the
// native-child peers (edit, memo, socket, another layer's widget).
#pragma once

#include <gtk/gtk.h>

#include <memory>
#include <string>

#include "platform/vcl/Backend.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/GtkInput.h"

namespace vcl::gtkpeer {

std::string CssColor(TColor c);

// A pointer event at (x, y) of the bin window of ctl's layout, in its form's coordinates. An
// embedded form learns its screen origin from these: the holder moves it without telling it.
detail::TPointerEvent LayoutEvent(TWinControl& ctl, double x, double y, double xr, double yr, guint state,
                                  guint32 time);

// The form's or a nested control's drawing surface. Native children are put into Layout.
// A surface inside a plug or a scrolled window asks for no size (sizeRequest false): the
// holder sizes it. A scroll box's layout is as large as its content; the control's
// ScrollOffset says which part shows.
class TSurface {
 public:
  TSurface(TWinControl& ctl, bool sizeRequest = true);
  virtual ~TSurface();

  void Disconnect() { g_signal_handlers_disconnect_by_data(layout_, this); }
  GtkWidget* Layout() const { return layout_; }
  GdkWindow* BinWindow() const {
    return gtk_widget_get_realized(layout_) ? gtk_layout_get_bin_window(GTK_LAYOUT(layout_)) : nullptr;
  }
  void SizeTo(int w, int h);
  void QueueDraw(const TRect& r) { gtk_widget_queue_draw_area(layout_, r.Left, r.Top, r.Width(), r.Height()); }
  void Cursor(TCursorKind c);

 private:
  TForm* Form() const { return ctl_.ParentForm(); }

  detail::TPointerEvent Event(double x, double y, double xr, double yr, guint state, guint32 time) {
    return LayoutEvent(ctl_, x, y, xr, yr, state, time);
  }

  static void OnRealize(GtkWidget*, TSurface* s);
  static gboolean OnDraw(GtkWidget*, cairo_t* cr, TSurface* s);
  static gboolean OnButton(GtkWidget*, GdkEventButton* e, TSurface* s);
  static gboolean OnMotion(GtkWidget*, GdkEventMotion* e, TSurface* s);
  static gboolean OnCrossing(GtkWidget*, GdkEventCrossing* e, TSurface* s);

  TWinControl& ctl_;
  bool sizeRequest_;
  GtkWidget* layout_;
  TCursorKind cursor_ = TCursorKind::Default;
};

// The layout a container peer (form, host, embedded form, scroll box) puts its children into.
GtkWidget* ContainerOf(TWidgetPeer& parent);

// Places a native widget in its parent's layout and keeps it at the control's bounds.
void PlaceChild(GtkWidget* parentLayout, GtkWidget* w, const TRect& r);

// Sends every plug embedded under widget (a window) the synthetic configure event, with its
// place on the screen, that its socket sends only on a resize (ICCCM): the plug's side learns
// that the window moved.
void TellPlugsWhereTheyAre(GtkWidget* widget);

// The native children.
std::unique_ptr<TEditPeer> NewEditPeer(TEdit& edit, TWidgetPeer& parent);
std::unique_ptr<TEditPeer> NewMemoPeer(TMemo& memo, TWidgetPeer& parent);
std::unique_ptr<TSocketPeer> NewSocketPeer(TEmbedSocket& socket, TWidgetPeer& parent);
// Takes (sinks) w.
std::unique_ptr<TWidgetPeer> NewNativePeer(GtkWidget* w, TWidgetPeer& parent);

}  // namespace vcl::gtkpeer
