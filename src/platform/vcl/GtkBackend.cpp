// The GTK backend: undecorated GtkWindows, one GtkLayout per TWinControl as its drawing surface
// (it paints the control and its windowless children from a back buffer; native children sit
// above it at absolute positions), raw GDK input fed to the form's dispatcher, posts through
// the GLib main context and timers on GLib timeouts. This unit holds the backend and the form
// and container peers; the surfaces are in GtkSurface.cpp, the native children in GtkNativeChild.cpp.
#include "platform/gdiplus/GPText.h"
#include "platform/rtl/ProgramEnvironment.h"
#include "platform/vcl/Backend.h"
#include "platform/vcl/EmbeddedForm.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/GtkInternal.h"
#include "platform/vcl/MenuPopup.h"
#include "platform/vcl/NativeControl.h"
#include "platform/vcl/ScrollBox.h"

#include <gtk/gtk.h>
#include <gtk/gtkx.h>
// Xlib's event-type macros collide with the class library's method names.
#undef KeyPress
#undef KeyRelease

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace vcl {

namespace {

using gtkinput::ButtonOf;
using gtkinput::ShiftOf;
using gtkinput::TypedChar;
using gtkinput::VirtualKey;
using gtkpeer::ContainerOf;
using gtkpeer::CssColor;
using gtkpeer::PlaceChild;
using gtkpeer::TSurface;

// ---- peers -----------------------------------------------------------------------------------

// A key for a form whose window (or plug) is `window`.
gboolean FormKey(TForm& form, GtkWidget* window, GdkEventKey* e) {
  std::uint16_t vk = VirtualKey(e->keyval);
  // A focused native child (an edit) gets the keys itself, through its own handlers; but never
  // the release of a key whose press went to a menu.
  GtkWidget* focus = GTK_IS_WINDOW(window) ? gtk_window_get_focus(GTK_WINDOW(window)) : nullptr;
  // So does a socket, for the page embedded in it.
  if (focus && (GTK_IS_ENTRY(focus) || GTK_IS_SOCKET(focus))) {
    if (vk && e->type != GDK_KEY_PRESS) return detail::TakeMenuKeyRelease(vk);
    if (vk && !form.Grabbed()) detail::ForgetMenuKey(vk);
    return FALSE;
  }
  TShiftState shift = ShiftOf(e->state);
  if (e->type == GDK_KEY_PRESS) {
    bool swallowed = vk && form.Input().KeyDown(vk, shift);
    if (char32_t ch = TypedChar(e); ch && !swallowed) swallowed = form.Input().KeyPress(ch);
    return swallowed;
  }
  return vk && form.Input().KeyUp(vk, shift);
}

// A focus widget kept without keeping the widget.
struct TSavedFocus {
  GWeakRef ref;
  ~TSavedFocus() { g_weak_ref_clear(&ref); }
};

class TGtkFormPeer : public TFormPeer {
 public:
  explicit TGtkFormPeer(TForm& form) : form_(form), surface_(form), popup_(form.IsPopup()) {
    window_ = gtk_window_new(popup_ ? GTK_WINDOW_POPUP : GTK_WINDOW_TOPLEVEL);
    g_object_ref_sink(window_);
    gtk_window_set_decorated(GTK_WINDOW(window_), FALSE);
    if (popup_) {
      // Override-redirect and never focused: keys stay in the window that has the focus.
      gtk_window_set_type_hint(GTK_WINDOW(window_), GDK_WINDOW_TYPE_HINT_POPUP_MENU);
      gtk_window_set_accept_focus(GTK_WINDOW(window_), FALSE);
      gtk_window_set_focus_on_map(GTK_WINDOW(window_), FALSE);
      gtk_widget_add_events(window_, GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK | GDK_POINTER_MOTION_MASK |
                                         GDK_SCROLL_MASK);
      // While this popup holds the grab, GTK hands it the events of our other windows and the
      // seat grab the events outside them: they arrive here, not at the surface.
      g_signal_connect(window_, "button-press-event", G_CALLBACK(OnGrabButton), this);
      g_signal_connect(window_, "button-release-event", G_CALLBACK(OnGrabButton), this);
      g_signal_connect(window_, "motion-notify-event", G_CALLBACK(OnGrabMotion), this);
      g_signal_connect(window_, "scroll-event", G_CALLBACK(OnScroll), this);
      g_signal_connect(window_, "grab-broken-event", G_CALLBACK(OnGrabBroken), this);
      g_signal_connect(window_, "map-event", G_CALLBACK(OnMapped), this);
    }
    gtk_container_add(GTK_CONTAINER(window_), surface_.Layout());
    gtk_widget_show(surface_.Layout());
    gtk_widget_add_events(window_, GDK_FOCUS_CHANGE_MASK | GDK_STRUCTURE_MASK | GDK_KEY_PRESS_MASK |
                                       GDK_KEY_RELEASE_MASK);
    g_signal_connect(window_, "delete-event", G_CALLBACK(OnDelete), this);
    g_signal_connect(window_, "configure-event", G_CALLBACK(OnConfigure), this);
    g_signal_connect(window_, "focus-in-event", G_CALLBACK(OnFocus), this);
    g_signal_connect(window_, "focus-out-event", G_CALLBACK(OnFocus), this);
    g_signal_connect(window_, "key-press-event", G_CALLBACK(OnKey), this);
    g_signal_connect(window_, "key-release-event", G_CALLBACK(OnKey), this);
    g_signal_connect(window_, "window-state-event", G_CALLBACK(OnWindowState), this);
  }
  ~TGtkFormPeer() override {
    if (settleSource_) g_source_remove(settleSource_);
    ReleaseGrab();
    g_signal_handlers_disconnect_by_data(window_, this);
    surface_.Disconnect();
    gtk_widget_destroy(window_);
    g_object_unref(window_);
  }

  GtkWidget* Container() const { return surface_.Layout(); }

  void SetBounds(const TRect& r) override {
    requested_ = r;
    pending_ = true;
    surface_.SizeTo(r.Width(), r.Height());
    gtk_window_move(GTK_WINDOW(window_), r.Left, r.Top);
    gtk_window_resize(GTK_WINDOW(window_), std::max(1, r.Width()), std::max(1, r.Height()));
    // GTK drops a request equal to its last one, also when the window was resized from outside
    // since (a size below the minimum given back): the window itself is told then.
    GdkWindow* w = gtk_widget_get_window(window_);
    if (w && gtk_widget_get_mapped(window_) &&
        (gdk_window_get_width(w) != r.Width() || gdk_window_get_height(w) != r.Height()))
      gdk_window_move_resize(w, r.Left, r.Top, std::max(1, r.Width()), std::max(1, r.Height()));
  }
  void SetVisible(bool v) override {
    if (v) {
      gtk_widget_show(window_);
      gtk_window_move(GTK_WINDOW(window_), requested_.Left, requested_.Top);
    } else {
      ReleaseGrab();
      gtk_widget_hide(window_);
    }
  }
  bool SetGrab(bool on) override {
    wantGrab_ = on;
    if (!on) {
      ReleaseGrab();
      return true;
    }
    if (!gtkGrab_) {
      gtk_grab_add(window_);
      gtkGrab_ = true;
    }
    return TrySeatGrab() || !gtk_widget_get_mapped(window_);  // not mapped yet: tried again on map
  }
  void Invalidate(const TRect& r) override { surface_.QueueDraw(r); }
  void SetCursor(TCursorKind c) override { surface_.Cursor(c); }
  void SetTitle(const std::string& t) override {
    gtk_window_set_title(GTK_WINDOW(window_), t.c_str());
    // On its way to the window manager and the task bar now, not after whatever else the
    // handler that named the page still does (writing the history, say).
    gdk_display_flush(gtk_widget_get_display(window_));
  }
  void SetKeepAbove(bool a) override { gtk_window_set_keep_above(GTK_WINDOW(window_), a); }
  void SetTransientFor(TFormPeer* o) override {
    auto* p = dynamic_cast<TGtkFormPeer*>(o);
    gtk_window_set_transient_for(GTK_WINDOW(window_), p ? GTK_WINDOW(p->window_) : nullptr);
  }
  void SetMinSize(int w, int h) override {
    GdkGeometry g{};
    g.min_width = w;
    g.min_height = h;
    gtk_window_set_geometry_hints(GTK_WINDOW(window_), nullptr, &g, GDK_HINT_MIN_SIZE);
  }
  void Minimize() override { gtk_window_iconify(GTK_WINDOW(window_)); }
  void Present() override {
    if (popup_) {
      gtk_widget_show(window_);
      if (GdkWindow* w = gtk_widget_get_window(window_)) gdk_window_raise(w);
      return;
    }
    gtk_window_deiconify(GTK_WINDOW(window_));
    gtk_window_present(GTK_WINDOW(window_));
  }
  void RaiseToTop() override { Present(); }
  void Raise() override {
    if (GdkWindow* w = gtk_widget_get_window(window_); w && gtk_widget_get_mapped(window_)) gdk_window_raise(w);
  }
  void SetModal(bool m) override { gtk_window_set_modal(GTK_WINDOW(window_), m); }
  std::shared_ptr<void> SaveFocus() override {
    GtkWidget* focus = gtk_window_get_focus(GTK_WINDOW(window_));
    if (!focus) return nullptr;
    auto saved = std::make_shared<TSavedFocus>();
    g_weak_ref_init(&saved->ref, focus);
    return saved;
  }
  void RestoreFocus(const std::shared_ptr<void>& saved) override {
    auto* s = static_cast<TSavedFocus*>(saved.get());
    GtkWidget* focus = s ? GTK_WIDGET(g_weak_ref_get(&s->ref)) : nullptr;
    if (!focus) return;
    if (gtk_widget_get_toplevel(focus) == window_ && gtk_window_get_focus(GTK_WINDOW(window_)) != focus)
      gtk_widget_grab_focus(focus);
    g_object_unref(focus);
  }

 private:
  static gboolean OnDelete(GtkWidget*, GdkEvent*, TGtkFormPeer* p) {
    p->form_.Perform(WM_CLOSE);
    return TRUE;  // the form decides; hiding or freeing happens through it
  }

  static gboolean OnConfigure(GtkWidget*, GdkEventConfigure* e, TGtkFormPeer* p) {
    TRect r = Bounds(e->x, e->y, e->width, e->height);
    p->Moved({r.Left, r.Top});
    // Answers to our own requests arrive late: while one is pending, only its own answer counts.
    // Anything else waits until the window settles; then what the window system says is the
    // truth (a window manager may have placed the window elsewhere).
    if (p->pending_) {
      if (r != p->requested_) {
        if (p->settleSource_) g_source_remove(p->settleSource_);
        p->settleSource_ = g_timeout_add(250, OnSettled, p);
        return FALSE;
      }
      p->pending_ = false;
    }
    p->form_.NativeBoundsChanged(r);
    return FALSE;
  }

  static gboolean OnSettled(gpointer data) {
    auto* p = static_cast<TGtkFormPeer*>(data);
    p->settleSource_ = 0;
    p->pending_ = false;
    GdkWindow* w = gtk_widget_get_window(p->window_);
    if (!w || !gtk_widget_get_visible(p->window_)) return G_SOURCE_REMOVE;
    int x = 0, y = 0, width = 0, height = 0;
    gdk_window_get_origin(w, &x, &y);
    gtk_window_get_size(GTK_WINDOW(p->window_), &width, &height);
    p->Moved({x, y});
    p->form_.NativeBoundsChanged(Bounds(x, y, width, height));
    return G_SOURCE_REMOVE;
  }

  // A window manager iconifies and restores the window without asking us (its task bar, the
  // window's icon): the form's state must follow, or it takes a restored window for minimised.
  static gboolean OnWindowState(GtkWidget*, GdkEventWindowState* e, TGtkFormPeer* p) {
    if (e->changed_mask & GDK_WINDOW_STATE_ICONIFIED)
      p->form_.NativeIconified((e->new_window_state & GDK_WINDOW_STATE_ICONIFIED) != 0);
    return FALSE;
  }

  static gboolean OnFocus(GtkWidget*, GdkEventFocus* e, TGtkFormPeer* p) {
    p->form_.Input().Activated(e->in != 0);
    return FALSE;
  }

  static gboolean OnKey(GtkWidget* w, GdkEventKey* e, TGtkFormPeer* p) { return FormKey(p->form_, w, e); }

  // The plugs embedded in this window hear of its moves, which their sockets leave untold.
  void Moved(TPoint at) {
    if (at == toldAt_) return;
    toldAt_ = at;
    gtkpeer::TellPlugsWhereTheyAre(window_);
  }

  bool TrySeatGrab() {
    if (seatGrab_) return true;
    GdkWindow* w = gtk_widget_get_window(window_);
    GdkSeat* seat = gdk_display_get_default_seat(gdk_display_get_default());
    if (!w || !seat || !gtk_widget_get_mapped(window_)) return false;
    // owner_events: events over our own windows are reported to them (and GTK's grab hands
    // them here); everything else comes to this window.
    seatGrab_ = gdk_seat_grab(seat, w, GDK_SEAT_CAPABILITY_ALL, TRUE, nullptr, nullptr, nullptr, nullptr) ==
                GDK_GRAB_SUCCESS;
    return seatGrab_;
  }
  void ReleaseGrab() {
    wantGrab_ = false;
    if (gtkGrab_) gtk_grab_remove(window_);
    gtkGrab_ = false;
    if (seatGrab_) {
      if (GdkSeat* seat = gdk_display_get_default_seat(gdk_display_get_default())) gdk_seat_ungrab(seat);
    }
    seatGrab_ = false;
  }
  static gboolean OnMapped(GtkWidget*, GdkEvent*, TGtkFormPeer* p) {
    if (p->wantGrab_) p->TrySeatGrab();
    return FALSE;
  }
  static gboolean OnGrabBroken(GtkWidget*, GdkEventGrabBroken* e, TGtkFormPeer* p) {
    if (!p->seatGrab_ || e->implicit) return FALSE;
    p->seatGrab_ = false;
    p->ReleaseGrab();
    p->form_.NativeGrabBroken();
    return FALSE;
  }
  detail::TPointerEvent RootEvent(double xr, double yr, guint state, guint32 time) const {
    detail::TPointerEvent e;
    e.Screen = {int(xr), int(yr)};
    e.Pos = {e.Screen.X - form_.Left(), e.Screen.Y - form_.Top()};
    e.Shift = ShiftOf(state);
    e.Time = time;
    return e;
  }
  bool Redirected(GdkWindow* w) const { return form_.Grabbed() && w != surface_.BinWindow(); }
  static gboolean OnGrabButton(GtkWidget*, GdkEventButton* e, TGtkFormPeer* p) {
    TMouseButton b;
    if (!p->Redirected(e->window) || !ButtonOf(e->button, b)) return FALSE;
    if (e->type != GDK_BUTTON_PRESS && e->type != GDK_BUTTON_RELEASE) return TRUE;
    auto ev = p->RootEvent(e->x_root, e->y_root, e->state, e->time);
    if (e->type == GDK_BUTTON_PRESS)
      p->form_.Input().MouseDown(b, ev);
    else
      p->form_.Input().MouseUp(b, ev);
    return TRUE;
  }
  static gboolean OnGrabMotion(GtkWidget*, GdkEventMotion* e, TGtkFormPeer* p) {
    if (!p->Redirected(e->window)) return FALSE;
    p->form_.Input().MouseMove(p->RootEvent(e->x_root, e->y_root, e->state, e->time));
    gdk_event_request_motions(e);
    return TRUE;
  }
  static gboolean OnScroll(GtkWidget*, GdkEventScroll* e, TGtkFormPeer* p) {
    int delta = 0;
    if (e->direction == GDK_SCROLL_UP) delta = 1;
    else if (e->direction == GDK_SCROLL_DOWN) delta = -1;
    else if (e->direction == GDK_SCROLL_SMOOTH) delta = e->delta_y < 0 ? 1 : e->delta_y > 0 ? -1 : 0;
    if (delta) p->form_.Input().MouseWheel(delta, p->RootEvent(e->x_root, e->y_root, e->state, e->time));
    return TRUE;
  }

  TForm& form_;
  TSurface surface_;
  bool popup_;
  bool wantGrab_ = false, gtkGrab_ = false, seatGrab_ = false;
  GtkWidget* window_;
  TRect requested_;
  bool pending_ = false;
  guint settleSource_ = 0;
  TPoint toldAt_{-32768, -32768};
};

class TGtkHostPeer : public TWidgetPeer {
 public:
  TGtkHostPeer(TWinControl& ctl, TWidgetPeer& parent) : surface_(ctl), parent_(ContainerOf(parent)) {}
  ~TGtkHostPeer() override {
    if (gtk_widget_get_parent(surface_.Layout())) gtk_container_remove(GTK_CONTAINER(parent_), surface_.Layout());
  }
  GtkWidget* Container() const { return surface_.Layout(); }
  void SetBounds(const TRect& r) override {
    surface_.SizeTo(r.Width(), r.Height());
    PlaceChild(parent_, surface_.Layout(), r);
  }
  void SetVisible(bool v) override { gtk_widget_set_visible(surface_.Layout(), v); }
  void Invalidate(const TRect& r) override { surface_.QueueDraw(r); }
  void SetCursor(TCursorKind c) override { surface_.Cursor(c); }
  void RaiseToTop() override {
    if (GdkWindow* w = gtk_widget_get_window(surface_.Layout())) gdk_window_raise(w);
  }

 private:
  TSurface surface_;
  GtkWidget* parent_;
};

// A form inside another layer's container (a tab's plug): only its surface, which the holder
// places and sizes; the allocation it gets is the form's size.
class TGtkEmbeddedFormPeer : public TFormPeer {
 public:
  explicit TGtkEmbeddedFormPeer(TForm& form) : form_(form), surface_(form, false) {
    GtkWidget* w = surface_.Layout();
    gtk_widget_set_can_focus(w, TRUE);
    gtk_widget_add_events(w, GDK_FOCUS_CHANGE_MASK | GDK_KEY_PRESS_MASK | GDK_KEY_RELEASE_MASK);
    g_signal_connect(w, "size-allocate", G_CALLBACK(OnAllocate), this);
    g_signal_connect(w, "hierarchy-changed", G_CALLBACK(OnHierarchy), this);
    g_signal_connect(w, "key-press-event", G_CALLBACK(OnKey), this);
    g_signal_connect(w, "key-release-event", G_CALLBACK(OnKey), this);
    g_signal_connect(w, "focus-in-event", G_CALLBACK(OnFocus), this);
    g_signal_connect(w, "focus-out-event", G_CALLBACK(OnFocus), this);
  }
  ~TGtkEmbeddedFormPeer() override {
    GtkWidget* w = surface_.Layout();
    WatchHolder(nullptr);
    g_signal_handlers_disconnect_by_data(w, this);
    surface_.Disconnect();
    if (GtkWidget* holder = gtk_widget_get_parent(w)) gtk_container_remove(GTK_CONTAINER(holder), w);
  }

  GtkWidget* Container() const { return surface_.Layout(); }
  void* NativeWidget() override { return surface_.Layout(); }

  void SetBounds(const TRect& r) override { surface_.SizeTo(r.Width(), r.Height()); }
  void SetVisible(bool v) override { gtk_widget_set_visible(surface_.Layout(), v); }
  void Invalidate(const TRect& r) override { surface_.QueueDraw(r); }
  void SetCursor(TCursorKind c) override { surface_.Cursor(c); }
  void GrabFocus() override { gtk_widget_grab_focus(surface_.Layout()); }
  // Window-only: the holder's window has them.
  void SetTitle(const std::string&) override {}
  void SetKeepAbove(bool) override {}
  void SetTransientFor(TFormPeer*) override {}
  void SetMinSize(int, int) override {}
  void Minimize() override {}
  void Present() override {}

 private:
  static void OnAllocate(GtkWidget*, GdkRectangle* a, TGtkEmbeddedFormPeer* p) {
    TForm& f = p->form_;
    if (a->width != f.Width() || a->height != f.Height())
      f.NativeBoundsChanged(Bounds(f.Left(), f.Top(), a->width, a->height));
    p->OriginChanged();  // the holder may have moved it as well
  }
  // The screen origin, which hints and ClientToScreen read: asked of the window system when the
  // holder's window moves or the holder places the surface, not only seen in pointer events.
  void OriginChanged() {
    GdkWindow* bin = surface_.BinWindow();
    if (!bin) return;
    int x = 0, y = 0;
    gdk_window_get_origin(bin, &x, &y);
    if (auto* ef = dynamic_cast<TEmbeddedForm*>(&form_)) ef->NativeOriginSeen({x, y});
  }
  // The holder's window (a tab's plug): its configure events say it moved on the screen (the
  // shell tells its plugs when its own window moves).
  void WatchHolder(GtkWidget* top) {
    if (holder_ == top) return;
    if (holder_) {
      g_signal_handlers_disconnect_by_data(holder_, this);
      g_object_remove_weak_pointer(G_OBJECT(holder_), reinterpret_cast<gpointer*>(&holder_));
    }
    holder_ = top;
    if (!holder_) return;
    g_object_add_weak_pointer(G_OBJECT(holder_), reinterpret_cast<gpointer*>(&holder_));
    gtk_widget_add_events(holder_, GDK_STRUCTURE_MASK);
    g_signal_connect(holder_, "configure-event", G_CALLBACK(OnHolderConfigure), this);
  }
  static void OnHierarchy(GtkWidget* w, GtkWidget*, TGtkEmbeddedFormPeer* p) {
    GtkWidget* top = gtk_widget_get_toplevel(w);
    p->WatchHolder(GTK_IS_WINDOW(top) ? top : nullptr);
  }
  static gboolean OnHolderConfigure(GtkWidget*, GdkEventConfigure*, TGtkEmbeddedFormPeer* p) {
    p->OriginChanged();
    return FALSE;
  }
  static gboolean OnKey(GtkWidget* w, GdkEventKey* e, TGtkEmbeddedFormPeer* p) {
    return FormKey(p->form_, gtk_widget_get_toplevel(w), e);
  }
  static gboolean OnFocus(GtkWidget*, GdkEventFocus* e, TGtkEmbeddedFormPeer* p) {
    p->form_.Input().Activated(e->in != 0);
    return FALSE;
  }

  TForm& form_;
  TSurface surface_;
  GtkWidget* holder_ = nullptr;
};

// A scroll box: a scrolled window around its surface, whose layout is the content's size.
class TGtkScrollPeer : public TScrollPeer {
 public:
  TGtkScrollPeer(TScrollBox& box, TWidgetPeer& parent)
      : box_(box), surface_(box, false), parent_(ContainerOf(parent)) {
    scrolled_ = gtk_scrolled_window_new(nullptr, nullptr);
    g_object_ref_sink(scrolled_);
    gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(scrolled_), GTK_POLICY_AUTOMATIC, GTK_POLICY_AUTOMATIC);
    gtk_scrolled_window_set_shadow_type(GTK_SCROLLED_WINDOW(scrolled_), GTK_SHADOW_NONE);
    // Bars that stay while the content does not fit: overlay bars show only while the pointer
    // moves over the box, so a page area smaller than its content looked cut off.
    gtk_scrolled_window_set_overlay_scrolling(GTK_SCROLLED_WINDOW(scrolled_), FALSE);
    gtk_container_add(GTK_CONTAINER(scrolled_), surface_.Layout());
    gtk_widget_show(surface_.Layout());
    for (GtkAdjustment* a : {H(), V()}) g_signal_connect(a, "value-changed", G_CALLBACK(OnScrolled), this);
  }
  ~TGtkScrollPeer() override {
    for (GtkAdjustment* a : {H(), V()}) g_signal_handlers_disconnect_by_data(a, this);
    surface_.Disconnect();
    if (gtk_widget_get_parent(scrolled_)) gtk_container_remove(GTK_CONTAINER(parent_), scrolled_);
    g_object_unref(scrolled_);
  }

  GtkWidget* Container() const { return surface_.Layout(); }
  void SetBounds(const TRect& r) override {
    PlaceChild(parent_, scrolled_, r);
    size_ = {r.Width(), r.Height()};
    ChooseBars();
  }
  void SetVisible(bool v) override { gtk_widget_set_visible(scrolled_, v); }
  void Invalidate(const TRect& r) override { surface_.QueueDraw(r); }
  void SetCursor(TCursorKind c) override { surface_.Cursor(c); }
  void RaiseToTop() override {
    if (GdkWindow* w = gtk_widget_get_window(scrolled_)) gdk_window_raise(w);
  }
  void SetContentSize(int w, int h) override {
    surface_.SizeTo(w, h);
    content_ = {w, h};
    ChooseBars();
  }
  void ScrollTo(TPoint p) override {
    gtk_adjustment_set_value(H(), p.X);
    gtk_adjustment_set_value(V(), p.Y);
  }
  TSize ViewportSize() const override {
    return {int(gtk_adjustment_get_page_size(H())), int(gtk_adjustment_get_page_size(V()))};
  }

 private:
  // The bars are ours to choose from the box's size and its content: left to the toolkit, it
  // allocated the view once without them and once with them on every scroll (a native child
  // moving), and the first pass cut the scroll position short of the content's end.
  void ChooseBars() {
    auto thickness = [](GtkWidget* bar, bool vertical) {
      int min = 0, nat = 0;
      if (vertical)
        gtk_widget_get_preferred_width(bar, &min, &nat);
      else
        gtk_widget_get_preferred_height(bar, &min, &nat);
      return std::max(min, nat);
    };
    GtkScrolledWindow* sw = GTK_SCROLLED_WINDOW(scrolled_);
    const int barW = thickness(gtk_scrolled_window_get_vscrollbar(sw), true);
    const int barH = thickness(gtk_scrolled_window_get_hscrollbar(sw), false);
    bool h = content_.cx > size_.cx, v = content_.cy > size_.cy;
    // A bar on one side takes room from the other.
    if (h && !v) v = content_.cy > size_.cy - barH;
    if (v && !h) h = content_.cx > size_.cx - barW;
    gtk_scrolled_window_set_policy(sw, h ? GTK_POLICY_ALWAYS : GTK_POLICY_NEVER, v ? GTK_POLICY_ALWAYS : GTK_POLICY_NEVER);
  }

  GtkAdjustment* H() const { return gtk_scrollable_get_hadjustment(GTK_SCROLLABLE(surface_.Layout())); }
  GtkAdjustment* V() const { return gtk_scrollable_get_vadjustment(GTK_SCROLLABLE(surface_.Layout())); }
  static void OnScrolled(GtkAdjustment*, TGtkScrollPeer* p) {
    p->box_.NativeScrolled({int(gtk_adjustment_get_value(p->H())), int(gtk_adjustment_get_value(p->V()))});
  }

  TScrollBox& box_;
  TSurface surface_;
  GtkWidget* parent_;
  GtkWidget* scrolled_;
  TSize size_{0, 0}, content_{0, 0};
};

}  // namespace

namespace gtkpeer {

GtkWidget* ContainerOf(TWidgetPeer& parent) {
  if (auto* f = dynamic_cast<TGtkFormPeer*>(&parent)) return f->Container();
  if (auto* h = dynamic_cast<TGtkHostPeer*>(&parent)) return h->Container();
  if (auto* e = dynamic_cast<TGtkEmbeddedFormPeer*>(&parent)) return e->Container();
  if (auto* s = dynamic_cast<TGtkScrollPeer*>(&parent)) return s->Container();
  std::fprintf(stderr, "vcl: a native control cannot hold children\n");
  std::abort();
}

}  // namespace gtkpeer

namespace {

// ---- the backend -----------------------------------------------------------------------------

class TGtkBackend : public TBackend {
 public:
  explicit TGtkBackend(bool withGL) {
    gp::InitFonts();  // before the toolkit starts, so its own widgets see the aliases too
    rtl::UseOwnProgramEnvironment();  // the toolkit's and the engine's texts in Chinese, settings without a bus
    gdk_set_allowed_backends("x11");
    // GDK reads GDK_GL only while it starts; the variable goes again so that programs started
    // from here (the page host, which needs GL for its pages) do not inherit it.
    const bool setGL = !withGL && !g_getenv("GDK_GL");
    if (setGL) g_setenv("GDK_GL", "disable", TRUE);
    const bool ready = gtk_init_check(nullptr, nullptr);
    if (setGL) g_unsetenv("GDK_GL");
    if (!ready) {
      std::fprintf(stderr, "vcl: cannot open the X display (is DISPLAY set?)\n");
      std::exit(1);
    }
  }
  ~TGtkBackend() override {
    for (guint id : {dispatchSource_.exchange(0), timerSource_, flushSource_})
      if (GSource* s = id ? g_main_context_find_source_by_id(nullptr, id) : nullptr) g_source_destroy(s);
    if (hint_) gtk_widget_destroy(hint_);
    if (hintCss_) g_object_unref(hintCss_);
  }

  const char* Name() const override { return "gtk"; }

  std::unique_ptr<TFormPeer> CreateFormPeer(TForm& form) override { return std::make_unique<TGtkFormPeer>(form); }
  std::unique_ptr<TWidgetPeer> CreateHostPeer(TWinControl& ctl, TWidgetPeer& parent) override {
    return std::make_unique<TGtkHostPeer>(ctl, parent);
  }
  std::unique_ptr<TFormPeer> CreateEmbeddedFormPeer(TForm& form) override {
    return std::make_unique<TGtkEmbeddedFormPeer>(form);
  }
  std::unique_ptr<TScrollPeer> CreateScrollPeer(TScrollBox& box, TWidgetPeer& parent) override {
    return std::make_unique<TGtkScrollPeer>(box, parent);
  }
  std::unique_ptr<TEditPeer> CreateMemoPeer(TMemo& memo, TWidgetPeer& parent) override {
    return gtkpeer::NewMemoPeer(memo, parent);
  }
  std::unique_ptr<TEditPeer> CreateEditPeer(TEdit& edit, TWidgetPeer& parent) override {
    return gtkpeer::NewEditPeer(edit, parent);
  }
  std::unique_ptr<TSocketPeer> CreateSocketPeer(TEmbedSocket& socket, TWidgetPeer& parent) override {
    return gtkpeer::NewSocketPeer(socket, parent);
  }

  std::unique_ptr<TWidgetPeer> CreateNativePeer(TNativeControl& ctl, TWidgetPeer& parent) override {
    void* made = ctl.OnCreateWidget ? ctl.OnCreateWidget() : nullptr;
    GtkWidget* w = made && GTK_IS_WIDGET(made) ? GTK_WIDGET(made) : gtk_drawing_area_new();
    auto p = gtkpeer::NewNativePeer(w, parent);
    gtk_widget_show(w);
    return p;
  }

  std::uint64_t Now() override { return std::uint64_t(g_get_monotonic_time() / 1000); }

  void RequestDispatch() override {
    // Any thread: one idle source at a time; g_idle_add wakes the main context.
    if (dispatchWanted_.exchange(true)) return;
    dispatchSource_ = g_idle_add_full(G_PRIORITY_DEFAULT, OnDispatch, this, nullptr);
  }
  void ScheduleTimers(std::uint64_t due) override {
    if (timerSource_) g_source_remove(timerSource_);
    timerSource_ = 0;
    if (due == ~std::uint64_t(0)) return;
    std::uint64_t now = Now();
    guint delay = due > now ? guint(std::min<std::uint64_t>(due - now, 1u << 30)) : 0;
    timerSource_ = g_timeout_add_full(G_PRIORITY_DEFAULT, delay, OnTimers, this, nullptr);
  }
  void RequestFlush() override {
    // Before GTK's own redraw of this frame.
    if (!flushSource_) flushSource_ = g_idle_add_full(G_PRIORITY_HIGH_IDLE + 10, OnFlush, this, nullptr);
  }
  void Iterate(bool mayBlock) override {
    if (mayBlock) {
      g_main_context_iteration(nullptr, TRUE);
      return;
    }
    // Everything pending now, as the class library's ProcessMessages; bounded, so a source that
    // keeps re-adding itself cannot hold the caller.
    for (int i = 0; i < 1000 && g_main_context_pending(nullptr); ++i) g_main_context_iteration(nullptr, FALSE);
  }
  void Wake() override { g_main_context_wakeup(nullptr); }

  void ShowHint(const std::string& text, TPoint screen, const TFont& font) override {
    if (!hint_) {
      hint_ = gtk_window_new(GTK_WINDOW_POPUP);
      gtk_window_set_type_hint(GTK_WINDOW(hint_), GDK_WINDOW_TYPE_HINT_TOOLTIP);
      hintLabel_ = gtk_label_new("");
      gtk_container_add(GTK_CONTAINER(hint_), hintLabel_);
      hintCss_ = gtk_css_provider_new();
      for (GtkWidget* w : {hint_, hintLabel_})
        gtk_style_context_add_provider(gtk_widget_get_style_context(w), GTK_STYLE_PROVIDER(hintCss_),
                                       GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    }
    std::string css = "window { background: " + CssColor(clInfoBk) + "; border: 1px solid #767676; }"
                      " label { padding: 1px 3px; color: " + CssColor(clInfoText) + "; font-family: \"" +
                      font.Name() + "\"; font-size: " + std::to_string(font.PixelSize()) + "px; }";
    gtk_css_provider_load_from_data(hintCss_, css.c_str(), -1, nullptr);
    gtk_label_set_text(GTK_LABEL(hintLabel_), text.c_str());
    gtk_window_resize(GTK_WINDOW(hint_), 1, 1);  // shrink to the new text
    gtk_window_move(GTK_WINDOW(hint_), screen.X, screen.Y);
    gtk_widget_show_all(hint_);
  }
  void HideHint() override {
    if (hint_) gtk_widget_hide(hint_);
  }

  void SetClipboardText(const std::string& t) override {
    GtkClipboard* c = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
    gtk_clipboard_set_text(c, t.c_str(), int(t.size()));
    gtk_clipboard_store(c);  // stays after the program ends, where a clipboard manager runs
  }
  std::string ClipboardText() override {
    gchar* text = gtk_clipboard_wait_for_text(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD));
    std::string out = text ? text : "";
    g_free(text);
    return out;
  }

  TRect WorkArea() override {
    GdkDisplay* d = gdk_display_get_default();
    GdkMonitor* m = gdk_display_get_primary_monitor(d);
    if (!m) m = gdk_display_get_monitor(d, 0);
    if (!m) return {0, 0, 1024, 768};
    GdkRectangle r;
    gdk_monitor_get_workarea(m, &r);
    return Bounds(r.x, r.y, r.width, r.height);
  }
  bool SystemFont(std::string& name, int& points) override {
    gchar* text = nullptr;
    g_object_get(gtk_settings_get_default(), "gtk-font-name", &text, nullptr);
    if (!text) return false;
    PangoFontDescription* d = pango_font_description_from_string(text);
    g_free(text);
    bool ok = d && pango_font_description_get_family(d);
    if (ok) {
      name = pango_font_description_get_family(d);
      int size = pango_font_description_get_size(d) / PANGO_SCALE;
      if (pango_font_description_get_size_is_absolute(d)) size = size * 72 / 96;  // pixels to points
      points = size > 0 ? size : 9;
    }
    if (d) pango_font_description_free(d);
    return ok;
  }
  int ScreenDepth() override {
    GdkVisual* v = gdk_screen_get_system_visual(gdk_screen_get_default());
    return v ? gdk_visual_get_depth(v) : 24;
  }
  TPoint CursorPos() override {
    GdkSeat* seat = gdk_display_get_default_seat(gdk_display_get_default());
    int x = 0, y = 0;
    if (seat) gdk_device_get_position(gdk_seat_get_pointer(seat), nullptr, &x, &y);
    return {x, y};
  }
  bool LeftButtonDown() override {
    GdkSeat* seat = gdk_display_get_default_seat(gdk_display_get_default());
    if (!seat) return false;
    GdkModifierType mask{};
    GdkWindow* root = gdk_get_default_root_window();
    gdk_window_get_device_position(root, gdk_seat_get_pointer(seat), nullptr, nullptr, &mask);
    return mask & GDK_BUTTON1_MASK;
  }

 private:
  static gboolean OnDispatch(gpointer data) {
    auto* b = static_cast<TGtkBackend*>(data);
    b->dispatchSource_ = 0;
    b->dispatchWanted_ = false;  // before dispatching: a post meanwhile asks again
    if (Application) Application->DispatchPosted();
    return G_SOURCE_REMOVE;
  }
  static gboolean OnTimers(gpointer data) {
    static_cast<TGtkBackend*>(data)->timerSource_ = 0;
    if (Application) Application->FireTimers();
    return G_SOURCE_REMOVE;
  }
  static gboolean OnFlush(gpointer data) {
    static_cast<TGtkBackend*>(data)->flushSource_ = 0;
    if (Application) Application->FlushPaints();
    return G_SOURCE_REMOVE;
  }

  std::atomic<bool> dispatchWanted_{false};
  std::atomic<guint> dispatchSource_{0};
  guint timerSource_ = 0;
  guint flushSource_ = 0;
  GtkWidget* hint_ = nullptr;
  GtkWidget* hintLabel_ = nullptr;
  GtkCssProvider* hintCss_ = nullptr;
};

}  // namespace

std::unique_ptr<TBackend> CreateGtkBackend(bool withGL) { return std::make_unique<TGtkBackend>(withGL); }

}  // namespace vcl
