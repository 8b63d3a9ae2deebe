// The GTK backend's native children of a layout: the edit (a GtkEntry), the memo (a text view
// in a scrolled window), the XEmbed socket and a widget another layer made.
#include "platform/vcl/EmbedSocket.h"
#include "platform/vcl/GtkInternal.h"
#include "platform/vcl/StdCtrls.h"

#include <gtk/gtk.h>
#include <gtk/gtkx.h>
#include <X11/extensions/shape.h>
// Xlib's event-type macros collide with the class library's method names.
#undef KeyPress
#undef KeyRelease

#include <string>

namespace vcl::gtkpeer {

namespace {

using gtkinput::ButtonOf;
using gtkinput::ShiftOf;
using gtkinput::TypedChar;
using gtkinput::VirtualKey;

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
    // The control's bounds are the size: without this an entry is never narrower than 150
    // pixels and runs over what lies right of a narrower edit.
    gtk_entry_set_width_chars(GTK_ENTRY(widget_), 0);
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
  // Not again while it has the keyboard: the entry would select its whole text. Inside a plug
  // whose socket is not focused, GTK asks the embedder for the focus.
  void GrabFocus() override {
    if (!gtk_widget_has_focus(widget_)) gtk_widget_grab_focus(widget_);
  }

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
          gtk_text_buffer_get_char_count(p->buffer_) >= p->memo_.MaxLength() && p->memo_.SelLength() == 0)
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
    // A press in the embedded page goes to its own process, whose plug then asks for the focus:
    // the focus coming here is all this side learns of it. The socket becomes the form's active
    // control, so no key reaches a control that had the focus before.
    g_signal_connect(widget_, "focus-in-event", G_CALLBACK(OnFocusIn), this);
    g_signal_connect(widget_, "map", G_CALLBACK(OnMap), this);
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
  // The toolkit gives a hidden native child an empty shape at its window's next frame and the
  // whole one back only at the frame after it is shown again: a tab's page stayed off screen
  // for a frame of the shell's after its click, whatever the page host did. The shell's window
  // has nothing of its own above a socket, so the whole window shows at once; the toolkit's
  // next frame sets what it computes.
  static void OnMap(GtkWidget* w, TGtkSocketPeer*) {
    GdkWindow* window = gtk_widget_get_window(w);
    if (!window || !gdk_window_has_native(window)) return;
    XShapeCombineMask(GDK_WINDOW_XDISPLAY(window), GDK_WINDOW_XID(window), ShapeBounding, 0, 0, None, ShapeSet);
  }
  static gboolean OnFocusIn(GtkWidget*, GdkEventFocus*, TGtkSocketPeer* p) {
    if (TForm* f = p->socket_.ParentForm()) f->Input().FocusMoved(&p->socket_);
    return FALSE;
  }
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

void TellPlug(GtkSocket* socket) {
  GdkWindow* plug = gtk_socket_get_plug_window(socket);
  if (!plug) return;
  GdkDisplay* display = gdk_window_get_display(plug);
  GtkAllocation a;
  gtk_widget_get_allocation(GTK_WIDGET(socket), &a);
  gdk_x11_display_error_trap_push(display);  // the plug's process may have gone meanwhile
  int x = 0, y = 0;
  gdk_window_get_origin(plug, &x, &y);
  XConfigureEvent ev{};
  ev.type = ConfigureNotify;
  ev.display = GDK_DISPLAY_XDISPLAY(display);
  ev.event = ev.window = GDK_WINDOW_XID(plug);
  ev.x = x;  // synthetic: root coordinates
  ev.y = y;
  ev.width = a.width;
  ev.height = a.height;
  ev.above = None;
  ev.override_redirect = False;
  XSendEvent(ev.display, ev.window, False, NoEventMask, reinterpret_cast<XEvent*>(&ev));
  gdk_x11_display_error_trap_pop_ignored(display);
}

void TellPlugsUnder(GtkWidget* w, gpointer) {
  if (GTK_IS_SOCKET(w))
    TellPlug(GTK_SOCKET(w));
  else if (GTK_IS_CONTAINER(w))
    gtk_container_forall(GTK_CONTAINER(w), TellPlugsUnder, nullptr);
}

}  // namespace

void TellPlugsWhereTheyAre(GtkWidget* widget) { TellPlugsUnder(widget, nullptr); }

std::unique_ptr<TEditPeer> NewEditPeer(TEdit& edit, TWidgetPeer& parent) {
  return std::make_unique<TGtkEditPeer>(edit, parent);
}
std::unique_ptr<TEditPeer> NewMemoPeer(TMemo& memo, TWidgetPeer& parent) {
  return std::make_unique<TGtkMemoPeer>(memo, parent);
}
std::unique_ptr<TSocketPeer> NewSocketPeer(TEmbedSocket& socket, TWidgetPeer& parent) {
  return std::make_unique<TGtkSocketPeer>(socket, parent);
}
std::unique_ptr<TWidgetPeer> NewNativePeer(GtkWidget* w, TWidgetPeer& parent) {
  return std::make_unique<TGtkNativePeer>(w, parent);
}

}  // namespace vcl::gtkpeer
