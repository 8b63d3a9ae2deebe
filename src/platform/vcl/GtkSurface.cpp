// The GTK backend's drawing surfaces: a GtkLayout per TWinControl that paints the control and
// its windowless children from a back buffer and feeds raw GDK input to the form's dispatcher;
// and the translation of GDK input into the class library's terms.
#include "platform/vcl/EmbeddedForm.h"
#include "platform/vcl/GtkInternal.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdio>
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

namespace gtkpeer {

namespace {

using gtkinput::ButtonOf;
using gtkinput::ShiftOf;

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

}  // namespace

std::string CssColor(TColor c) {
  c = ColorToRGB(c);
  char buf[16];
  std::snprintf(buf, sizeof buf, "#%02x%02x%02x", GetRValue(c), GetGValue(c), GetBValue(c));
  return buf;
}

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

TSurface::TSurface(TWinControl& ctl, bool sizeRequest) : ctl_(ctl), sizeRequest_(sizeRequest) {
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

TSurface::~TSurface() {
  Disconnect();
  g_object_unref(layout_);
}

void TSurface::SizeTo(int w, int h) {
  gtk_layout_set_size(GTK_LAYOUT(layout_), std::max(1, w), std::max(1, h));
  if (sizeRequest_) gtk_widget_set_size_request(layout_, std::max(1, w), std::max(1, h));
}

void TSurface::Cursor(TCursorKind c) {
  cursor_ = c;
  SetWindowCursor(BinWindow(), c);
}

void TSurface::OnRealize(GtkWidget*, TSurface* s) { SetWindowCursor(s->BinWindow(), s->cursor_); }

gboolean TSurface::OnDraw(GtkWidget*, cairo_t* cr, TSurface* s) {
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

namespace {

// A press in a form inside another process's plug takes the keyboard focus into the plug, as a
// press in a page does: the plug asks its socket for it, and the holder learns of the press.
// A focused control of the form keeps it.
void ClaimPlugFocus(TForm& form) {
  auto* own = form.Peer() ? static_cast<GtkWidget*>(form.Peer()->NativeWidget()) : nullptr;
  if (!own || !GTK_IS_WIDGET(own)) return;
  GtkWidget* top = gtk_widget_get_toplevel(own);
  if (!GTK_IS_WINDOW(top) || gtk_window_has_toplevel_focus(GTK_WINDOW(top))) return;
  GtkWidget* focus = gtk_window_get_focus(GTK_WINDOW(top));
  gtk_widget_grab_focus(focus && (focus == own || gtk_widget_is_ancestor(focus, own)) ? focus : own);
}

}  // namespace

gboolean TSurface::OnButton(GtkWidget*, GdkEventButton* e, TSurface* s) {
  if (e->window != s->BinWindow()) return FALSE;  // from a native child: its own business
  TForm* f = s->Form();
  TMouseButton b;
  if (!f || !ButtonOf(e->button, b)) return TRUE;
  // GDK adds 2BUTTON/3BUTTON events after the presses; the dispatcher counts presses itself.
  if (e->type != GDK_BUTTON_PRESS && e->type != GDK_BUTTON_RELEASE) return TRUE;
  if (e->type == GDK_BUTTON_PRESS && dynamic_cast<TEmbeddedForm*>(f)) ClaimPlugFocus(*f);
  auto ev = s->Event(e->x, e->y, e->x_root, e->y_root, e->state, e->time);
  if (e->type == GDK_BUTTON_PRESS)
    f->Input().MouseDown(b, ev);
  else
    f->Input().MouseUp(b, ev);
  return TRUE;
}

gboolean TSurface::OnMotion(GtkWidget*, GdkEventMotion* e, TSurface* s) {
  if (e->window != s->BinWindow()) return FALSE;
  if (TForm* f = s->Form()) f->Input().MouseMove(s->Event(e->x, e->y, e->x_root, e->y_root, e->state, e->time));
  gdk_event_request_motions(e);
  return TRUE;
}

gboolean TSurface::OnCrossing(GtkWidget*, GdkEventCrossing* e, TSurface* s) {
  if (e->window != s->BinWindow()) return FALSE;
  TForm* f = s->Form();
  if (!f) return TRUE;
  switch (e->mode) {
    case GDK_CROSSING_NORMAL:
    case GDK_CROSSING_GRAB:  // a grab (a menu, a modal dialog) took the pointer or gave it back
    case GDK_CROSSING_UNGRAB:
    case GDK_CROSSING_GTK_GRAB:
    case GDK_CROSSING_GTK_UNGRAB:
      break;
    default:
      return TRUE;  // a sensitivity change or a device switch moves no pointer
  }
  // A leave that is not into a child of ours goes where this surface's controls are not, even
  // while the point lies inside the form: GDK reports the way into another process's plug (the
  // page) as a leave of the whole window, as it does for a leave off the window.
  detail::TCrossKind kind = detail::TCrossKind::Entered;
  if (e->type == GDK_LEAVE_NOTIFY)
    kind = e->detail == GDK_NOTIFY_INFERIOR ? detail::TCrossKind::IntoChild : detail::TCrossKind::Left;
  f->Input().Crossed(kind, s->Event(e->x, e->y, e->x_root, e->y_root, e->state, e->time));
  return TRUE;
}

void PlaceChild(GtkWidget* parentLayout, GtkWidget* w, const TRect& r) {
  if (gtk_widget_get_parent(w) != parentLayout)
    gtk_layout_put(GTK_LAYOUT(parentLayout), w, r.Left, r.Top);
  else
    gtk_layout_move(GTK_LAYOUT(parentLayout), w, r.Left, r.Top);
  gtk_widget_set_size_request(w, std::max(1, r.Width()), std::max(1, r.Height()));
}

}  // namespace gtkpeer

}  // namespace vcl
