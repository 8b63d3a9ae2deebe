// The GTK backend: undecorated GtkWindows, one GtkLayout per TWinControl as its drawing surface
// (it paints the control and its windowless children from a back buffer; native children sit
// above it at absolute positions), raw GDK input fed to the form's dispatcher, posts through
// the GLib main context and timers on GLib timeouts.
#include "platform/gdiplus/GPText.h"
#include "platform/vcl/Backend.h"
#include "platform/vcl/EmbedSocket.h"
#include "platform/vcl/EmbeddedForm.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/GtkInput.h"
#include "platform/vcl/NativeControl.h"
#include "platform/vcl/ScrollBox.h"
#include "platform/vcl/StdCtrls.h"

#include <gtk/gtk.h>
#include <gtk/gtkx.h>
#include <sys/mman.h>
// Xlib's event-type macros collide with the class library's method names.
#undef KeyPress
#undef KeyRelease

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace vcl {

// ---- input translation -----------------------------------------------------------------------

namespace gtkinput {

TShiftState ShiftOf(guint state) {
  TShiftState s;
  if (state & GDK_SHIFT_MASK) s.Include(ssShift);
  if (state & GDK_CONTROL_MASK) s.Include(ssCtrl);
  if (state & GDK_MOD1_MASK) s.Include(ssAlt);
  if (state & GDK_BUTTON1_MASK) s.Include(ssLeft);
  if (state & GDK_BUTTON2_MASK) s.Include(ssMiddle);
  if (state & GDK_BUTTON3_MASK) s.Include(ssRight);
  return s;
}

bool ButtonOf(guint button, TMouseButton& out) {
  switch (button) {
    case 1: out = mbLeft; return true;
    case 2: out = mbMiddle; return true;
    case 3: out = mbRight; return true;
    default: return false;
  }
}

std::uint16_t VirtualKey(guint keyval) {
  if (keyval >= GDK_KEY_a && keyval <= GDK_KEY_z) return std::uint16_t('A' + (keyval - GDK_KEY_a));
  if (keyval >= GDK_KEY_A && keyval <= GDK_KEY_Z) return std::uint16_t('A' + (keyval - GDK_KEY_A));
  if (keyval >= GDK_KEY_0 && keyval <= GDK_KEY_9) return std::uint16_t('0' + (keyval - GDK_KEY_0));
  if (keyval >= GDK_KEY_KP_0 && keyval <= GDK_KEY_KP_9) return std::uint16_t(96 + (keyval - GDK_KEY_KP_0));
  if (keyval >= GDK_KEY_F1 && keyval <= GDK_KEY_F12) return std::uint16_t(VK_F1 + (keyval - GDK_KEY_F1));
  switch (keyval) {
    case GDK_KEY_BackSpace: return VK_BACK;
    case GDK_KEY_Tab: case GDK_KEY_ISO_Left_Tab: return VK_TAB;
    case GDK_KEY_Return: case GDK_KEY_KP_Enter: return VK_RETURN;
    case GDK_KEY_Shift_L: case GDK_KEY_Shift_R: return VK_SHIFT;
    case GDK_KEY_Control_L: case GDK_KEY_Control_R: return VK_CONTROL;
    case GDK_KEY_Alt_L: case GDK_KEY_Alt_R: return VK_MENU;
    case GDK_KEY_Escape: return VK_ESCAPE;
    case GDK_KEY_space: return VK_SPACE;
    case GDK_KEY_Page_Up: return VK_PRIOR;
    case GDK_KEY_Page_Down: return VK_NEXT;
    case GDK_KEY_End: return VK_END;
    case GDK_KEY_Home: return VK_HOME;
    case GDK_KEY_Left: return VK_LEFT;
    case GDK_KEY_Up: return VK_UP;
    case GDK_KEY_Right: return VK_RIGHT;
    case GDK_KEY_Down: return VK_DOWN;
    case GDK_KEY_Insert: return VK_INSERT;
    case GDK_KEY_Delete: return VK_DELETE;
    default: return 0;
  }
}

char32_t TypedChar(GdkEventKey* e) {
  if (e->state & (GDK_CONTROL_MASK | GDK_MOD1_MASK)) return 0;
  if (e->keyval == GDK_KEY_Return || e->keyval == GDK_KEY_KP_Enter) return U'\r';
  if (e->keyval == GDK_KEY_BackSpace) return U'\b';
  if (e->keyval == GDK_KEY_Escape) return 27;
  return gdk_keyval_to_unicode(e->keyval);
}

}  // namespace gtkinput

namespace {

using gtkinput::ButtonOf;
using gtkinput::ShiftOf;
using gtkinput::TypedChar;
using gtkinput::VirtualKey;

const char* CursorName(TCursorKind c) {
  switch (c) {
    case TCursorKind::HandPoint: return "pointer";
    case TCursorKind::IBeam: return "text";
    case TCursorKind::SizeWE: return "ew-resize";
    case TCursorKind::SizeNS: return "ns-resize";
    case TCursorKind::SizeAll: return "move";
    case TCursorKind::Wait: return "wait";
    default: return "default";
  }
}

void SetWindowCursor(GdkWindow* w, TCursorKind c) {
  if (!w) return;
  GdkCursor* cur = gdk_cursor_new_from_name(gdk_window_get_display(w), CursorName(c));
  gdk_window_set_cursor(w, cur);
  if (cur) g_object_unref(cur);
}

std::string CssColor(TColor c) {
  c = ColorToRGB(c);
  char buf[16];
  std::snprintf(buf, sizeof buf, "#%02x%02x%02x", GetRValue(c), GetGValue(c), GetBValue(c));
  return buf;
}

// ---- surfaces: a GtkLayout that paints one TWinControl --------------------------------------

// The pixels of one draw, in pages of their own that go back to the system when the draw is
// done. A buffer kept per window would hold four bytes per pixel of every form for good, and
// one from malloc would stay in its heap once freed.
class TDrawBuffer {
 public:
  TDrawBuffer(int w, int h) {
    const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, w);
    if (stride <= 0 || h <= 0) return;
    size_ = size_t(stride) * size_t(h);
    void* mem = ::mmap(nullptr, size_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mem == MAP_FAILED) return;
    data_ = static_cast<unsigned char*>(mem);
    surface_ = cairo_image_surface_create_for_data(data_, CAIRO_FORMAT_ARGB32, w, h, stride);
  }
  ~TDrawBuffer() {
    if (surface_) {
      cairo_surface_finish(surface_);  // nothing of cairo's may still point into the pages
      cairo_surface_destroy(surface_);
    }
    if (data_) ::munmap(data_, size_);
  }
  TDrawBuffer(const TDrawBuffer&) = delete;
  TDrawBuffer& operator=(const TDrawBuffer&) = delete;
  cairo_surface_t* Surface() const {
    return surface_ && cairo_surface_status(surface_) == CAIRO_STATUS_SUCCESS ? surface_ : nullptr;
  }

 private:
  unsigned char* data_ = nullptr;
  size_t size_ = 0;
  cairo_surface_t* surface_ = nullptr;
};

// A pointer event at (x, y) of the bin window of ctl's layout, in its form's coordinates. An
// embedded form learns its screen origin from these: the holder moves it without telling it.
detail::TPointerEvent LayoutEvent(TWinControl& ctl, double x, double y, double xr, double yr, guint state,
                                  guint32 time) {
  detail::TPointerEvent e;
  TForm* form = ctl.ParentForm();
  TPoint o = ctl.OriginIn(form);
  TPoint s = ctl.ScrollOffset();  // x and y count from the layout's (scrolled) bin window
  e.Pos = {int(x) + o.X - s.X, int(y) + o.Y - s.Y};
  e.Screen = {int(xr), int(yr)};
  if (auto* ef = dynamic_cast<TEmbeddedForm*>(form)) ef->NativeOriginSeen({e.Screen.X - e.Pos.X, e.Screen.Y - e.Pos.Y});
  e.Shift = ShiftOf(state);
  e.Time = time;
  return e;
}

// The form's or a nested control's drawing surface. Native children are put into Layout.
// A surface inside a plug or a scrolled window asks for no size (sizeRequest false): the
// holder sizes it. A scroll box's layout is as large as its content; the control's
// ScrollOffset says which part shows.
class TSurface {
 public:
  TSurface(TWinControl& ctl, bool sizeRequest = true) : ctl_(ctl), sizeRequest_(sizeRequest) {
    layout_ = gtk_layout_new(nullptr, nullptr);
    g_object_ref_sink(layout_);
    gtk_widget_set_app_paintable(layout_, TRUE);
    gtk_widget_add_events(layout_, GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK | GDK_POINTER_MOTION_MASK |
                                       GDK_ENTER_NOTIFY_MASK | GDK_LEAVE_NOTIFY_MASK | GDK_SCROLL_MASK);
    g_signal_connect(layout_, "draw", G_CALLBACK(OnDraw), this);
    g_signal_connect(layout_, "button-press-event", G_CALLBACK(OnButton), this);
    g_signal_connect(layout_, "button-release-event", G_CALLBACK(OnButton), this);
    g_signal_connect(layout_, "motion-notify-event", G_CALLBACK(OnMotion), this);
    g_signal_connect(layout_, "enter-notify-event", G_CALLBACK(OnCrossing), this);
    g_signal_connect(layout_, "leave-notify-event", G_CALLBACK(OnCrossing), this);
    g_signal_connect(layout_, "realize", G_CALLBACK(OnRealize), this);
  }
  virtual ~TSurface() {
    Disconnect();
    g_object_unref(layout_);
  }

  void Disconnect() { g_signal_handlers_disconnect_by_data(layout_, this); }
  GtkWidget* Layout() const { return layout_; }
  GdkWindow* BinWindow() const {
    return gtk_widget_get_realized(layout_) ? gtk_layout_get_bin_window(GTK_LAYOUT(layout_)) : nullptr;
  }
  void SizeTo(int w, int h) {
    gtk_layout_set_size(GTK_LAYOUT(layout_), std::max(1, w), std::max(1, h));
    if (sizeRequest_) gtk_widget_set_size_request(layout_, std::max(1, w), std::max(1, h));
  }
  void QueueDraw(const TRect& r) { gtk_widget_queue_draw_area(layout_, r.Left, r.Top, r.Width(), r.Height()); }
  void Cursor(TCursorKind c) {
    cursor_ = c;
    SetWindowCursor(BinWindow(), c);
  }

 private:
  TForm* Form() const { return ctl_.ParentForm(); }

  detail::TPointerEvent Event(double x, double y, double xr, double yr, guint state, guint32 time) {
    return LayoutEvent(ctl_, x, y, xr, yr, state, time);
  }

  static void OnRealize(GtkWidget*, TSurface* s) { SetWindowCursor(s->BinWindow(), s->cursor_); }

  static gboolean OnDraw(GtkWidget*, cairo_t* cr, TSurface* s) {
    GdkWindow* bin = s->BinWindow();
    if (!bin || !gtk_cairo_should_draw_window(cr, bin)) return FALSE;
    int w = s->ctl_.Width(), h = s->ctl_.Height();
    if (w <= 0 || h <= 0) return FALSE;
    GdkRectangle clip;
    if (!gdk_cairo_get_clip_rectangle(cr, &clip)) return FALSE;
    // The context counts from the widget's corner, scrolled or not: what shows at the
    // control's (0, 0) (the control's ScrollOffset already moved its children).
    TRect r = IntersectRect(Bounds(clip.x, clip.y, clip.width, clip.height), Rect(0, 0, w, h));
    if (r.IsEmpty()) return FALSE;
    // Only the area being drawn: the buffer's (0, 0) is the area's top left.
    TDrawBuffer buffer(r.Width(), r.Height());
    if (!buffer.Surface()) return FALSE;
    s->ctl_.PaintWindow(buffer.Surface(), {-r.Left, -r.Top}, r, false);
    cairo_surface_flush(buffer.Surface());
    cairo_save(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_surface(cr, buffer.Surface(), r.Left, r.Top);
    cairo_rectangle(cr, r.Left, r.Top, r.Width(), r.Height());
    cairo_fill(cr);
    cairo_restore(cr);
    return FALSE;  // native children draw on top
  }

  static gboolean OnButton(GtkWidget*, GdkEventButton* e, TSurface* s) {
    if (e->window != s->BinWindow()) return FALSE;  // from a native child: its own business
    TForm* f = s->Form();
    TMouseButton b;
    if (!f || !ButtonOf(e->button, b)) return TRUE;
    // GDK adds 2BUTTON/3BUTTON events after the presses; the dispatcher counts presses itself.
    if (e->type != GDK_BUTTON_PRESS && e->type != GDK_BUTTON_RELEASE) return TRUE;
    auto ev = s->Event(e->x, e->y, e->x_root, e->y_root, e->state, e->time);
    if (e->type == GDK_BUTTON_PRESS)
      f->Input().MouseDown(b, ev);
    else
      f->Input().MouseUp(b, ev);
    return TRUE;
  }

  static gboolean OnMotion(GtkWidget*, GdkEventMotion* e, TSurface* s) {
    if (e->window != s->BinWindow()) return FALSE;
    if (TForm* f = s->Form()) f->Input().MouseMove(s->Event(e->x, e->y, e->x_root, e->y_root, e->state, e->time));
    gdk_event_request_motions(e);
    return TRUE;
  }

  static gboolean OnCrossing(GtkWidget*, GdkEventCrossing* e, TSurface* s) {
    if (e->window != s->BinWindow() || e->mode != GDK_CROSSING_NORMAL) return FALSE;
    TForm* f = s->Form();
    if (!f) return TRUE;
    if (e->type == GDK_LEAVE_NOTIFY) {
      if (e->detail == GDK_NOTIFY_INFERIOR) {
        // Into a native child or a nested control: who is under the pointer now.
        f->Input().PointerAt(s->Event(e->x, e->y, e->x_root, e->y_root, e->state, e->time));
      } else if (!f->BoundsRect().Contains({int(e->x_root), int(e->y_root)})) {
        f->Input().MouseLeaveWindow();
      }
    }
    return TRUE;
  }

  TWinControl& ctl_;
  bool sizeRequest_;
  GtkWidget* layout_;
  TCursorKind cursor_ = TCursorKind::Default;
};

GtkWidget* ContainerOf(TWidgetPeer& parent);

// Places a native widget in its parent's layout and keeps it at the control's bounds.
void PlaceChild(GtkWidget* parentLayout, GtkWidget* w, const TRect& r) {
  if (gtk_widget_get_parent(w) != parentLayout)
    gtk_layout_put(GTK_LAYOUT(parentLayout), w, r.Left, r.Top);
  else
    gtk_layout_move(GTK_LAYOUT(parentLayout), w, r.Left, r.Top);
  gtk_widget_set_size_request(w, std::max(1, r.Width()), std::max(1, r.Height()));
}

// ---- peers -----------------------------------------------------------------------------------

// A key for a form whose window (or plug) is `window`.
gboolean FormKey(TForm& form, GtkWidget* window, GdkEventKey* e) {
  // A focused native child (an edit) gets the keys itself, through its own handlers.
  GtkWidget* focus = GTK_IS_WINDOW(window) ? gtk_window_get_focus(GTK_WINDOW(window)) : nullptr;
  if (focus && GTK_IS_ENTRY(focus)) return FALSE;
  std::uint16_t vk = VirtualKey(e->keyval);
  TShiftState shift = ShiftOf(e->state);
  if (e->type == GDK_KEY_PRESS) {
    bool swallowed = vk && form.Input().KeyDown(vk, shift);
    if (char32_t ch = TypedChar(e); ch && !swallowed) swallowed = form.Input().KeyPress(ch);
    return swallowed;
  }
  return vk && form.Input().KeyUp(vk, shift);
}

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
  void SetTitle(const std::string& t) override { gtk_window_set_title(GTK_WINDOW(window_), t.c_str()); }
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
  void SetModal(bool m) override { gtk_window_set_modal(GTK_WINDOW(window_), m); }

 private:
  static gboolean OnDelete(GtkWidget*, GdkEvent*, TGtkFormPeer* p) {
    p->form_.Perform(WM_CLOSE);
    return TRUE;  // the form decides; hiding or freeing happens through it
  }

  static gboolean OnConfigure(GtkWidget*, GdkEventConfigure* e, TGtkFormPeer* p) {
    TRect r = Bounds(e->x, e->y, e->width, e->height);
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
    p->form_.NativeBoundsChanged(Bounds(x, y, width, height));
    return G_SOURCE_REMOVE;
  }

  static gboolean OnFocus(GtkWidget*, GdkEventFocus* e, TGtkFormPeer* p) {
    p->form_.Input().Activated(e->in != 0);
    return FALSE;
  }

  static gboolean OnKey(GtkWidget* w, GdkEventKey* e, TGtkFormPeer* p) { return FormKey(p->form_, w, e); }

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
    g_signal_connect(w, "key-press-event", G_CALLBACK(OnKey), this);
    g_signal_connect(w, "key-release-event", G_CALLBACK(OnKey), this);
    g_signal_connect(w, "focus-in-event", G_CALLBACK(OnFocus), this);
    g_signal_connect(w, "focus-out-event", G_CALLBACK(OnFocus), this);
  }
  ~TGtkEmbeddedFormPeer() override {
    GtkWidget* w = surface_.Layout();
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
  void SetBounds(const TRect& r) override { PlaceChild(parent_, scrolled_, r); }
  void SetVisible(bool v) override { gtk_widget_set_visible(scrolled_, v); }
  void Invalidate(const TRect& r) override { surface_.QueueDraw(r); }
  void SetCursor(TCursorKind c) override { surface_.Cursor(c); }
  void RaiseToTop() override {
    if (GdkWindow* w = gtk_widget_get_window(scrolled_)) gdk_window_raise(w);
  }
  void SetContentSize(int w, int h) override { surface_.SizeTo(w, h); }
  void ScrollTo(TPoint p) override {
    gtk_adjustment_set_value(H(), p.X);
    gtk_adjustment_set_value(V(), p.Y);
  }

 private:
  GtkAdjustment* H() const { return gtk_scrollable_get_hadjustment(GTK_SCROLLABLE(surface_.Layout())); }
  GtkAdjustment* V() const { return gtk_scrollable_get_vadjustment(GTK_SCROLLABLE(surface_.Layout())); }
  static void OnScrolled(GtkAdjustment*, TGtkScrollPeer* p) {
    p->box_.NativeScrolled({int(gtk_adjustment_get_value(p->H())), int(gtk_adjustment_get_value(p->V()))});
  }

  TScrollBox& box_;
  TSurface surface_;
  GtkWidget* parent_;
  GtkWidget* scrolled_;
};

GtkWidget* ContainerOf(TWidgetPeer& parent) {
  if (auto* f = dynamic_cast<TGtkFormPeer*>(&parent)) return f->Container();
  if (auto* h = dynamic_cast<TGtkHostPeer*>(&parent)) return h->Container();
  if (auto* e = dynamic_cast<TGtkEmbeddedFormPeer*>(&parent)) return e->Container();
  if (auto* s = dynamic_cast<TGtkScrollPeer*>(&parent)) return s->Container();
  std::fprintf(stderr, "vcl: a native control cannot hold children\n");
  std::abort();
}

// A native child of a layout; removed from it when the peer goes.
class TNativeChild {
 protected:
  TNativeChild(GtkWidget* w, TWidgetPeer& parent) : widget_(w), parent_(ContainerOf(parent)) {
    g_object_ref_sink(widget_);
  }
  // Derived peers disconnect their own handlers first (they were connected with their own
  // address).
  ~TNativeChild() {
    if (gtk_widget_get_parent(widget_)) gtk_container_remove(GTK_CONTAINER(parent_), widget_);
    g_object_unref(widget_);
  }
  GtkWidget* widget_;
  GtkWidget* parent_;
};

class TGtkEditPeer : public TEditPeer, TNativeChild {
 public:
  TGtkEditPeer(TEdit& edit, TWidgetPeer& parent) : TNativeChild(gtk_entry_new(), parent), edit_(edit) {
    css_ = gtk_css_provider_new();
    gtk_style_context_add_provider(gtk_widget_get_style_context(widget_), GTK_STYLE_PROVIDER(css_),
                                   GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    gtk_widget_add_events(widget_, GDK_POINTER_MOTION_MASK | GDK_ENTER_NOTIFY_MASK | GDK_LEAVE_NOTIFY_MASK);
    g_signal_connect(widget_, "changed", G_CALLBACK(OnChanged), this);
    g_signal_connect(widget_, "notify::cursor-position", G_CALLBACK(OnSelection), this);
    g_signal_connect(widget_, "notify::selection-bound", G_CALLBACK(OnSelection), this);
    g_signal_connect(widget_, "key-press-event", G_CALLBACK(OnKey), this);
    g_signal_connect(widget_, "key-release-event", G_CALLBACK(OnKey), this);
    g_signal_connect(widget_, "focus-in-event", G_CALLBACK(OnFocusIn), this);
    g_signal_connect(widget_, "button-press-event", G_CALLBACK(OnButton), this);
    g_signal_connect(widget_, "button-release-event", G_CALLBACK(OnButton), this);
    g_signal_connect(widget_, "motion-notify-event", G_CALLBACK(OnMotion), this);
    g_signal_connect(widget_, "enter-notify-event", G_CALLBACK(OnEnter), this);
    SyncFromModel();
  }
  ~TGtkEditPeer() override {
    g_signal_handlers_disconnect_by_data(widget_, this);
    g_object_unref(css_);
  }

  void SetBounds(const TRect& r) override { PlaceChild(parent_, widget_, r); }
  void SetVisible(bool v) override { gtk_widget_set_visible(widget_, v); }
  void Invalidate(const TRect&) override {}
  void SetEnabled(bool e) override { gtk_widget_set_sensitive(widget_, e); }
  void GrabFocus() override { gtk_widget_grab_focus(widget_); }

  void SyncFromModel() override {
    syncing_ = true;
    GtkEntry* e = GTK_ENTRY(widget_);
    std::string text = edit_.Text();
    if (text != gtk_entry_get_text(e)) gtk_entry_set_text(e, text.c_str());
    gtk_entry_set_max_length(e, edit_.MaxLength());
    gtk_entry_set_visibility(e, edit_.PasswordChar() == 0);
    if (edit_.PasswordChar()) gtk_entry_set_invisible_char(e, edit_.PasswordChar());
    gtk_editable_set_editable(GTK_EDITABLE(e), !edit_.ReadOnly());
    gtk_entry_set_has_frame(e, edit_.Border());
    gtk_editable_select_region(GTK_EDITABLE(e), edit_.SelStart(), edit_.SelStart() + edit_.SelLength());
    const TFont& f = edit_.Font();
    std::string css = "entry { min-height: 0; padding: 0 2px; font-family: \"" + f.Name() +
                      "\"; font-size: " + std::to_string(f.PixelSize()) + "px; color: " + CssColor(f.Color()) +
                      "; background: " + CssColor(edit_.Color()) + ";" +
                      (f.Style().Contains(fsBold) ? " font-weight: bold;" : "") +
                      (edit_.Border() ? "" : " border: none; box-shadow: none;") + " }";
    gtk_css_provider_load_from_data(css_, css.c_str(), -1, nullptr);
    syncing_ = false;
  }

 private:
  void Report() {
    if (syncing_) return;
    int start = 0, end = 0;
    GtkEditable* ed = GTK_EDITABLE(widget_);
    if (!gtk_editable_get_selection_bounds(ed, &start, &end)) start = end = gtk_editable_get_position(ed);
    edit_.NativeChanged(gtk_entry_get_text(GTK_ENTRY(widget_)), start, end - start);
  }
  static void OnChanged(GtkEditable*, TGtkEditPeer* p) { p->Report(); }
  static void OnSelection(GObject*, GParamSpec*, TGtkEditPeer* p) { p->Report(); }

  static gboolean OnKey(GtkWidget*, GdkEventKey* e, TGtkEditPeer* p) {
    std::uint16_t vk = VirtualKey(e->keyval);
    TShiftState shift = ShiftOf(e->state);
    if (e->type == GDK_KEY_RELEASE) return vk && p->edit_.HandleKeyUp(vk, shift);
    if (vk && p->edit_.HandleKeyDown(vk, shift)) return TRUE;
    if (char32_t ch = TypedChar(e)) {
      char32_t c = ch;
      if (p->edit_.HandleKeyPress(c)) return TRUE;
    }
    return FALSE;  // the entry edits
  }

  static gboolean OnFocusIn(GtkWidget*, GdkEventFocus*, TGtkEditPeer* p) {
    if (TForm* f = p->edit_.ParentForm()) f->Input().FocusMoved(&p->edit_);
    return FALSE;
  }

  // Through the entry's windows to its parent's layout, not through the form's screen origin:
  // an embedded form's origin is unknown until the pointer crossed one of its surfaces, and
  // stale after its holder moved (a press straight into the edit hit what lay elsewhere).
  detail::TPointerEvent Event(GdkWindow* from, double x, double y, double xr, double yr, guint state, guint32 time) {
    GdkWindow* bin = gtk_widget_get_window(widget_);  // the entry has no window of its own
    for (GdkWindow* w = from; w && bin && edit_.Parent(); w = gdk_window_get_parent(w)) {
      if (w == bin) return LayoutEvent(*edit_.Parent(), x, y, xr, yr, state, time);
      gdk_window_coords_to_parent(w, x, y, &x, &y);
    }
    detail::TPointerEvent ev;
    TPoint z = Form()->ClientToScreen({0, 0});
    ev.Pos = {int(xr) - z.X, int(yr) - z.Y};
    ev.Screen = {int(xr), int(yr)};
    ev.Shift = ShiftOf(state);
    ev.Time = time;
    return ev;
  }
  TForm* Form() const { return edit_.ParentForm(); }

  // The edit takes part in the form's mouse rules; the entry still does its own thing.
  static gboolean OnButton(GtkWidget*, GdkEventButton* e, TGtkEditPeer* p) {
    TMouseButton b;
    if (!p->Form() || !ButtonOf(e->button, b)) return FALSE;
    if (e->type == GDK_BUTTON_PRESS)
      p->Form()->Input().MouseDown(b, p->Event(e->window, e->x, e->y, e->x_root, e->y_root, e->state, e->time));
    else if (e->type == GDK_BUTTON_RELEASE)
      p->Form()->Input().MouseUp(b, p->Event(e->window, e->x, e->y, e->x_root, e->y_root, e->state, e->time));
    return FALSE;
  }
  static gboolean OnMotion(GtkWidget*, GdkEventMotion* e, TGtkEditPeer* p) {
    if (p->Form())
      p->Form()->Input().MouseMove(p->Event(e->window, e->x, e->y, e->x_root, e->y_root, e->state, e->time));
    return FALSE;
  }
  static gboolean OnEnter(GtkWidget*, GdkEventCrossing* e, TGtkEditPeer* p) {
    if (p->Form() && e->mode == GDK_CROSSING_NORMAL)
      p->Form()->Input().PointerAt(p->Event(e->window, e->x, e->y, e->x_root, e->y_root, e->state, e->time));
    return FALSE;
  }

  TEdit& edit_;
  GtkCssProvider* css_;
  bool syncing_ = false;
};

// A memo: a text view in a scrolled window. The model is the truth, as for the entry.
class TGtkMemoPeer : public TEditPeer, TNativeChild {
 public:
  TGtkMemoPeer(TMemo& memo, TWidgetPeer& parent)
      : TNativeChild(gtk_scrolled_window_new(nullptr, nullptr), parent), memo_(memo) {
    view_ = gtk_text_view_new();
    gtk_text_view_set_wrap_mode(GTK_TEXT_VIEW(view_), GTK_WRAP_CHAR);
    gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(widget_), GTK_POLICY_NEVER, GTK_POLICY_AUTOMATIC);
    gtk_container_add(GTK_CONTAINER(widget_), view_);
    gtk_widget_show(view_);
    css_ = gtk_css_provider_new();
    gtk_style_context_add_provider(gtk_widget_get_style_context(view_), GTK_STYLE_PROVIDER(css_),
                                   GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    buffer_ = gtk_text_view_get_buffer(GTK_TEXT_VIEW(view_));
    g_signal_connect(buffer_, "changed", G_CALLBACK(OnChanged), this);
    g_signal_connect(buffer_, "notify::cursor-position", G_CALLBACK(OnSelection), this);
    g_signal_connect(view_, "key-press-event", G_CALLBACK(OnKey), this);
    g_signal_connect(view_, "key-release-event", G_CALLBACK(OnKey), this);
    g_signal_connect(view_, "focus-in-event", G_CALLBACK(OnFocusIn), this);
    SyncFromModel();
  }
  ~TGtkMemoPeer() override {
    g_signal_handlers_disconnect_by_data(buffer_, this);
    g_signal_handlers_disconnect_by_data(view_, this);
    g_object_unref(css_);
  }

  void SetBounds(const TRect& r) override { PlaceChild(parent_, widget_, r); }
  void SetVisible(bool v) override { gtk_widget_set_visible(widget_, v); }
  void Invalidate(const TRect&) override {}
  void SetEnabled(bool e) override { gtk_widget_set_sensitive(widget_, e); }
  void GrabFocus() override { gtk_widget_grab_focus(view_); }

  void SyncFromModel() override {
    syncing_ = true;
    std::string text = memo_.Text();
    if (text != Current()) gtk_text_buffer_set_text(buffer_, text.c_str(), -1);
    gtk_text_view_set_editable(GTK_TEXT_VIEW(view_), !memo_.ReadOnly());
    GtkTextIter a, b;
    gtk_text_buffer_get_iter_at_offset(buffer_, &a, memo_.SelStart());
    gtk_text_buffer_get_iter_at_offset(buffer_, &b, memo_.SelStart() + memo_.SelLength());
    gtk_text_buffer_select_range(buffer_, &b, &a);
    const TFont& f = memo_.Font();
    std::string css = "textview, textview text { font-family: \"" + f.Name() + "\"; font-size: " +
                      std::to_string(f.PixelSize()) + "px; color: " + CssColor(f.Color()) +
                      "; background: " + CssColor(memo_.Color()) + "; }";
    gtk_css_provider_load_from_data(css_, css.c_str(), -1, nullptr);
    syncing_ = false;
  }

 private:
  std::string Current() {
    GtkTextIter a, b;
    gtk_text_buffer_get_bounds(buffer_, &a, &b);
    gchar* t = gtk_text_buffer_get_text(buffer_, &a, &b, FALSE);
    std::string out = t ? t : "";
    g_free(t);
    return out;
  }
  void Report() {
    if (syncing_) return;
    GtkTextIter a, b;
    gtk_text_buffer_get_selection_bounds(buffer_, &a, &b);
    int start = gtk_text_iter_get_offset(&a), end = gtk_text_iter_get_offset(&b);
    memo_.NativeChanged(Current(), start, end - start);
  }
  static void OnChanged(GtkTextBuffer*, TGtkMemoPeer* p) { p->Report(); }
  static void OnSelection(GObject*, GParamSpec*, TGtkMemoPeer* p) { p->Report(); }
  static gboolean OnKey(GtkWidget*, GdkEventKey* e, TGtkMemoPeer* p) {
    std::uint16_t vk = VirtualKey(e->keyval);
    TShiftState shift = ShiftOf(e->state);
    if (e->type == GDK_KEY_RELEASE) return vk && p->memo_.HandleKeyUp(vk, shift);
    if (vk && p->memo_.HandleKeyDown(vk, shift)) return TRUE;
    if (char32_t ch = TypedChar(e)) {
      char32_t c = ch;
      if (p->memo_.HandleKeyPress(c)) return TRUE;
      // Typing past the limit does nothing, as in the entry.
      if (p->memo_.MaxLength() > 0 && ch >= 0x20 &&
          int(rtl::Utf8ToUtf32(p->Current()).size()) >= p->memo_.MaxLength() && p->memo_.SelLength() == 0)
        return TRUE;
    }
    return FALSE;
  }
  static gboolean OnFocusIn(GtkWidget*, GdkEventFocus*, TGtkMemoPeer* p) {
    if (TForm* f = p->memo_.ParentForm()) f->Input().FocusMoved(&p->memo_);
    return FALSE;
  }

  TMemo& memo_;
  GtkWidget* view_;
  GtkTextBuffer* buffer_;
  GtkCssProvider* css_;
  bool syncing_ = false;
};

class TGtkSocketPeer : public TSocketPeer, TNativeChild {
 public:
  TGtkSocketPeer(TEmbedSocket& socket, TWidgetPeer& parent)
      : TNativeChild(gtk_socket_new(), parent), socket_(socket) {
    // The plug dies with the page host; the socket must not: returning TRUE keeps it.
    g_signal_connect(widget_, "plug-removed", G_CALLBACK(OnPlugRemoved), this);
    g_signal_connect(widget_, "plug-added", G_CALLBACK(OnPlugAdded), this);
  }
  ~TGtkSocketPeer() override { g_signal_handlers_disconnect_by_data(widget_, this); }
  void SetBounds(const TRect& r) override { PlaceChild(parent_, widget_, r); }
  void SetVisible(bool v) override { gtk_widget_set_visible(widget_, v); }
  void Invalidate(const TRect&) override {}
  std::uint32_t Id() override {
    if (!gtk_widget_get_realized(widget_)) gtk_widget_realize(widget_);  // also for a hidden form
    return std::uint32_t(gtk_socket_get_id(GTK_SOCKET(widget_)));
  }

 private:
  static gboolean OnPlugRemoved(GtkSocket*, TGtkSocketPeer* p) {
    p->socket_.NativePlugRemoved();
    return TRUE;
  }
  static void OnPlugAdded(GtkSocket*, TGtkSocketPeer* p) { p->socket_.NativePlugAdded(); }
  TEmbedSocket& socket_;
};

// A widget another layer made; placed like every native child.
class TGtkNativePeer : public TWidgetPeer, TNativeChild {
 public:
  TGtkNativePeer(GtkWidget* w, TWidgetPeer& parent) : TNativeChild(w, parent) {}
  void SetBounds(const TRect& r) override { PlaceChild(parent_, widget_, r); }
  void SetVisible(bool v) override { gtk_widget_set_visible(widget_, v); }
  void Invalidate(const TRect&) override { gtk_widget_queue_draw(widget_); }
  void SetEnabled(bool e) override { gtk_widget_set_sensitive(widget_, e); }
  void GrabFocus() override { gtk_widget_grab_focus(widget_); }
  void* NativeWidget() override { return widget_; }
};

// ---- the backend -----------------------------------------------------------------------------

class TGtkBackend : public TBackend {
 public:
  explicit TGtkBackend(bool withGL) {
    gp::InitFonts();  // before the toolkit starts, so its own widgets see the aliases too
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
    return std::make_unique<TGtkMemoPeer>(memo, parent);
  }
  std::unique_ptr<TEditPeer> CreateEditPeer(TEdit& edit, TWidgetPeer& parent) override {
    return std::make_unique<TGtkEditPeer>(edit, parent);
  }
  std::unique_ptr<TSocketPeer> CreateSocketPeer(TEmbedSocket& socket, TWidgetPeer& parent) override {
    return std::make_unique<TGtkSocketPeer>(socket, parent);
  }

  std::unique_ptr<TWidgetPeer> CreateNativePeer(TNativeControl& ctl, TWidgetPeer& parent) override {
    void* made = ctl.OnCreateWidget ? ctl.OnCreateWidget() : nullptr;
    GtkWidget* w = made && GTK_IS_WIDGET(made) ? GTK_WIDGET(made) : gtk_drawing_area_new();
    auto p = std::make_unique<TGtkNativePeer>(w, parent);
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
