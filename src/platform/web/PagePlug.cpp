#include "platform/web/PagePlug.h"

#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <gtk/gtkx.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <unordered_map>
#include <vector>

#include "platform/rtl/Trace.h"
#include "platform/web/Toolkit.h"

namespace web {

// ---------------------------------------------------------------------------------------------
// The plug's box: a vertical box that asks for no size. XEmbed carries a plug's size request to
// the socket, where it would push the shell's layout around; the socket alone decides the size.

namespace {

struct WebPlugBox {
  GtkBox parent;
};
struct WebPlugBoxClass {
  GtkBoxClass parent_class;
};

G_DEFINE_TYPE(WebPlugBox, web_plug_box, GTK_TYPE_BOX)

void NoSize(GtkWidget*, gint* minimum, gint* natural) { *minimum = *natural = 0; }
void NoSizeFor(GtkWidget*, gint, gint* minimum, gint* natural) { *minimum = *natural = 0; }

void NoSizeWithBaseline(GtkWidget*, gint, gint* minimum, gint* natural, gint* minimumBaseline,
                        gint* naturalBaseline) {
  *minimum = *natural = 0;
  if (minimumBaseline) *minimumBaseline = -1;
  if (naturalBaseline) *naturalBaseline = -1;
}

void web_plug_box_class_init(WebPlugBoxClass* klass) {
  GtkWidgetClass* widget = GTK_WIDGET_CLASS(klass);
  widget->get_preferred_height_and_baseline_for_width = NoSizeWithBaseline;
  widget->get_preferred_width = NoSize;
  widget->get_preferred_height = NoSize;
  widget->get_preferred_width_for_height = NoSizeFor;
  widget->get_preferred_height_for_width = NoSizeFor;
}

void web_plug_box_init(WebPlugBox*) {}

GtkWidget* NewPlugBox() {
  return GTK_WIDGET(g_object_new(web_plug_box_get_type(), "orientation", GTK_ORIENTATION_VERTICAL,
                                 "spacing", 0, nullptr));
}

// ---------------------------------------------------------------------------------------------
// Embedding steps.

// Step 1: the socket's window must exist, or the plug would be created on the root window.
bool SocketWindowExists(BrHandle socket) {
  GdkDisplay* display = gdk_display_get_default();
  XWindowAttributes attributes;
  gdk_x11_display_error_trap_push(display);
  Status ok = XGetWindowAttributes(GDK_DISPLAY_XDISPLAY(display), static_cast<Window>(socket), &attributes);
  // BadWindow here only means "no such window", which the result already says: ignored.
  gdk_x11_display_error_trap_pop_ignored(display);
  return ok != 0;
}

// Step 2: the plug for that window. GTK starts the XEmbed handshake when it realizes the plug.
GtkWidget* NewPlug(BrHandle socket) {
  GtkWidget* plug = gtk_plug_new(static_cast<Window>(socket));
  if (!gtk_plug_get_embedded(GTK_PLUG(plug))) {
    // The window vanished between the check and the plug: no stray top-level, just nothing.
    gtk_widget_destroy(plug);
    return nullptr;
  }
  // Until a page's web process shows its first frame the plug's own background is what the tab
  // shows: a page's white, not the toolkit's grey window.
  static GtkCssProvider* white = [] {
    GtkCssProvider* css = gtk_css_provider_new();
    gtk_css_provider_load_from_data(css, "* { background-color: #ffffff; }", -1, nullptr);
    return css;
  }();
  gtk_style_context_add_provider(gtk_widget_get_style_context(plug), GTK_STYLE_PROVIDER(white),
                                 GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  return plug;
}

// ---------------------------------------------------------------------------------------------
// On screen or not. The shell hides a tab by unmapping its socket and minimises by way of the
// window manager; neither reaches the toolkit here, so for the engine every page would stay on
// screen, drawing and running its timers at full rate. The X server knows: the socket and every
// window above it are watched, and while the socket is not viewable (or the shell's window is
// iconic) the plug's box is hidden, which unmaps the pages in it as a hidden tab of the engine's
// own.
//
// Every plug hangs from a socket of the same shell window, so the windows above the sockets are
// shared: each watched window is asked about once, when it is first watched, and from then on
// its events keep what is known of it (mapped, iconic, its parent). An event changes one window
// and costs at most one X request whatever the number of tabs; the plugs read their chains from
// what is known.

std::vector<TPagePlug::TImpl*>& LivePlugs() {
  static std::vector<TPagePlug::TImpl*> plugs;
  return plugs;
}

struct TWatched {
  long theirEvents = 0;  // the events this process had asked of the window before the watch
  ::Window parent = 0;   // 0: a child of the root, the top of a chain
  bool mapped = false;
  bool iconic = false;
};

std::unordered_map<::Window, TWatched>& WatchedWindows() {
  static std::unordered_map<::Window, TWatched> windows;
  return windows;
}

uint64_t g_WatchRequests = 0;  // X requests the watch made, for tests

void UpdateAllPlugs();

// Iconic by ICCCM's WM_STATE or by the window manager's hidden state (some keep a minimised
// window mapped).
bool WindowIconic(Display* dpy, ::Window w) {
  static const Atom wmState = XInternAtom(dpy, "WM_STATE", False);
  static const Atom netState = XInternAtom(dpy, "_NET_WM_STATE", False);
  static const Atom netHidden = XInternAtom(dpy, "_NET_WM_STATE_HIDDEN", False);
  constexpr long kIconicState = 3;
  bool iconic = false;
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  ++g_WatchRequests;
  if (XGetWindowProperty(dpy, w, wmState, 0, 2, False, wmState, &type, &format, &count, &after, &data) == Success &&
      data) {
    if (format == 32 && count >= 1) iconic = reinterpret_cast<long*>(data)[0] == kIconicState;
    XFree(data);
    data = nullptr;
  }
  if (iconic) return true;
  ++g_WatchRequests;
  if (XGetWindowProperty(dpy, w, netState, 0, 64, False, XA_ATOM, &type, &format, &count, &after, &data) == Success &&
      data) {
    const Atom* atoms = reinterpret_cast<Atom*>(data);
    if (format == 32) iconic = std::find(atoms, atoms + count, netHidden) != atoms + count;
    XFree(data);
  }
  return iconic;
}

// Selects the watch's events on w (keeping what this process asked of it before) and reads its
// state. Events come from the selection on, so a change after the read is never missed. False
// when the window is gone.
bool WatchOne(Display* dpy, ::Window w, TWatched& out) {
  constexpr long kOurs = StructureNotifyMask | PropertyChangeMask;
  XWindowAttributes attributes;
  ++g_WatchRequests;
  if (!XGetWindowAttributes(dpy, w, &attributes)) return false;
  out.theirEvents = attributes.your_event_mask;
  if ((attributes.your_event_mask & kOurs) != kOurs) {
    XSelectInput(dpy, w, attributes.your_event_mask | kOurs);
    ++g_WatchRequests;
    // Read again: a change between the first read and the selection came as no event.
    ++g_WatchRequests;
    if (!XGetWindowAttributes(dpy, w, &attributes)) return false;
  }
  out.mapped = attributes.map_state != IsUnmapped;
  ::Window root = 0, parent = 0, *children = nullptr;
  unsigned count = 0;
  ++g_WatchRequests;
  if (!XQueryTree(dpy, w, &root, &parent, &children, &count)) return false;
  if (children) XFree(children);
  out.parent = parent == root ? 0 : parent;
  out.iconic = WindowIconic(dpy, w);
  return true;
}

// Watches w and every window above it that is not watched yet: the part of a chain already
// known (the shell's window above another tab's socket) costs nothing.
void WatchChain(Display* dpy, ::Window w) {
  GdkDisplay* display = gdk_x11_lookup_xdisplay(dpy);
  if (display) gdk_x11_display_error_trap_push(display);
  auto& watched = WatchedWindows();
  while (w && !watched.count(w)) {
    TWatched state;
    if (!WatchOne(dpy, w, state)) break;  // gone while we looked: its DestroyNotify follows
    watched[w] = state;
    w = state.parent;
  }
  // BadWindow here only means a window went while we looked, which its events tell.
  if (display) gdk_x11_display_error_trap_pop_ignored(display);
}

// A new plug's socket and the windows above it, read afresh: a window id can be given again
// after its window went, and the toolkit may have chosen a window's events anew meanwhile. Once
// per plug, never per event.
void RefreshChain(Display* dpy, ::Window w) {
  GdkDisplay* display = gdk_x11_lookup_xdisplay(dpy);
  if (display) gdk_x11_display_error_trap_push(display);
  auto& watched = WatchedWindows();
  while (w) {
    TWatched state;
    auto it = watched.find(w);
    if (it != watched.end()) state.theirEvents = it->second.theirEvents;
    if (!WatchOne(dpy, w, state)) {
      watched.erase(w);
      break;
    }
    if (it != watched.end() && (it->second.theirEvents & ~state.theirEvents) == 0) state.theirEvents = it->second.theirEvents;
    watched[w] = state;
    w = state.parent;
  }
  if (display) gdk_x11_display_error_trap_pop_ignored(display);
}

// The socket is viewable when it and every window above it are mapped and none is iconic.
bool ChainOnScreen(Display* dpy, ::Window socket) {
  auto& watched = WatchedWindows();
  for (::Window w = socket; w;) {
    auto it = watched.find(w);
    if (it == watched.end()) {
      // Not known (a frame the window manager made while nobody watched): watched now, once.
      WatchChain(dpy, w);
      it = watched.find(w);
      if (it == watched.end()) return false;  // gone
    }
    if (!it->second.mapped || it->second.iconic) return false;
    w = it->second.parent;
  }
  return true;
}

GdkFilterReturn OnWatchedEvent(GdkXEvent* xevent, GdkEvent*, gpointer) {
  XEvent* e = static_cast<XEvent*>(xevent);
  auto& watched = WatchedWindows();
  auto it = watched.find(e->xany.window);
  if (it == watched.end()) return GDK_FILTER_CONTINUE;
  Display* dpy = e->xany.display;
  long mask = 0;
  bool changes = false;
  // The window the event is about: with the structure events of the window itself it is the
  // window the event came on.
  auto about = [&](::Window w) { return w == e->xany.window; };
  switch (e->type) {
    case MapNotify:
      mask = StructureNotifyMask;
      if (about(e->xmap.window)) {
        changes = !it->second.mapped;
        it->second.mapped = true;
      }
      break;
    case UnmapNotify:
      mask = StructureNotifyMask;
      if (about(e->xunmap.window)) {
        changes = it->second.mapped;
        it->second.mapped = false;
      }
      break;
    case ReparentNotify:
      mask = StructureNotifyMask;
      if (about(e->xreparent.window)) {
        const ::Window root = DefaultRootWindow(dpy);
        it->second.parent = e->xreparent.parent == root ? 0 : e->xreparent.parent;
        // The window manager's frame: watched from now on, with whatever is above it.
        WatchChain(dpy, it->second.parent);
        changes = true;
      }
      break;
    case DestroyNotify:
      mask = StructureNotifyMask;
      changes = about(e->xdestroywindow.window);
      break;
    case ConfigureNotify:
    case GravityNotify:
    case CirculateNotify:
      mask = StructureNotifyMask;
      break;
    case PropertyNotify: {
      mask = PropertyChangeMask;
      static const Atom wmState = XInternAtom(dpy, "WM_STATE", False);
      static const Atom netState = XInternAtom(dpy, "_NET_WM_STATE", False);
      if (e->xproperty.atom == wmState || e->xproperty.atom == netState) {
        GdkDisplay* display = gdk_x11_lookup_xdisplay(dpy);
        if (display) gdk_x11_display_error_trap_push(display);
        const bool iconic = WindowIconic(dpy, e->xany.window);
        if (display) gdk_x11_display_error_trap_pop_ignored(display);
        changes = iconic != it->second.iconic;
        it->second.iconic = iconic;
      }
      break;
    }
    default:
      return GDK_FILTER_CONTINUE;
  }
  // A window the toolkit knows (the shell's window a dialog stays above) may have filters of
  // its own waiting for the event: only what nobody else here asked for is taken out.
  const bool onlyOurs = (it->second.theirEvents & mask) == 0 &&
                        !gdk_x11_window_lookup_for_display(gdk_display_get_default(), e->xany.window);
  if (e->type == DestroyNotify && changes) watched.erase(it);
  if (changes) UpdateAllPlugs();
  return onlyOurs ? GDK_FILTER_REMOVE : GDK_FILTER_CONTINUE;
}

void InstallWatchFilter() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  gdk_window_add_filter(nullptr, OnWatchedEvent, nullptr);
}

}  // namespace

// ---------------------------------------------------------------------------------------------

struct TPagePlug::TImpl {
  TPagePlug* owner = nullptr;
  BrHandle socket = 0;
  GtkWidget* plug = nullptr;  // our own reference on top of the toolkit's
  GtkWidget* box = nullptr;
  bool destroyed = false;
  bool onScreen = true;           // the socket is viewable and its window not minimised
  GtkWidget* lastFocus = nullptr;  // weak: the plug's focus when it went off screen
  GdkWindow* frozen = nullptr;     // held: the plug's window while it waits for a child
  guint thawSource = 0;

  void ConnectSignals();
  void ReleaseChildren();
  void UpdateOnScreen();
  void SetOnScreen(bool on);
  bool AnyChildVisible() const;
  void HoldPaint();
  void ReleasePaint();

  static gboolean OnPaintHeldTooLong(gpointer self);

  static gboolean OnDeleteEvent(GtkWidget*, GdkEvent*, TImpl* self);
  static void OnDestroy(GtkWidget*, TImpl* self);
};

void TPagePlug::TImpl::ConnectSignals() {
  g_signal_connect(plug, "delete-event", G_CALLBACK(OnDeleteEvent), this);
  g_signal_connect(plug, "destroy", G_CALLBACK(OnDestroy), this);
}

void TPagePlug::TImpl::ReleaseChildren() {
  // Out of the box before the box goes: their owners keep them alive for another plug.
  GList* children = gtk_container_get_children(GTK_CONTAINER(box));
  for (GList* c = children; c; c = c->next) gtk_container_remove(GTK_CONTAINER(box), GTK_WIDGET(c->data));
  g_list_free(children);
}

gboolean TPagePlug::TImpl::OnDeleteEvent(GtkWidget* plug, GdkEvent*, TImpl*) {
  // The socket's process died and the X server moved the plug to the root window (save-set):
  // hide it at once so it never shows as a window of its own; the toolkit destroys it next.
  gtk_widget_hide(plug);
  return FALSE;
}

void TPagePlug::TImpl::OnDestroy(GtkWidget*, TImpl* self) {
  // The socket went away: the plug dies with it, its children must not.
  self->ReleasePaint();
  self->ReleaseChildren();
  self->destroyed = true;
  if (self->owner && self->owner->OnUnembedded) self->owner->OnUnembedded();
}

namespace {

void UpdateAllPlugs() {
  // No X request here: each plug reads its chain from what the events keep.
  for (TPagePlug::TImpl* plug : LivePlugs()) plug->UpdateOnScreen();
}

}  // namespace

void TPagePlug::TImpl::UpdateOnScreen() {
  if (destroyed) return;
  SetOnScreen(ChainOnScreen(GDK_DISPLAY_XDISPLAY(gtk_widget_get_display(plug)), static_cast<::Window>(socket)));
}

// Traced only: the first frames the plug draws once a tab is back on screen.
constexpr int kTracedDraws = 6;

gboolean OnDrawTraced(GtkWidget* plug, cairo_t*, gpointer socket) {
  auto* left = static_cast<int*>(g_object_get_data(G_OBJECT(plug), "qelm-traced-draws"));
  rtl::TraceStep(left && *left == kTracedDraws ? "host-first-draw" : "host-draw",
                 static_cast<int64_t>(GPOINTER_TO_UINT(socket)));
  if (!left || --*left <= 0)
    g_signal_handlers_disconnect_by_func(plug, reinterpret_cast<gpointer>(OnDrawTraced), socket);
  return FALSE;
}

void TraceDraws(GtkWidget* plug, BrHandle socket) {
  auto* left = static_cast<int*>(g_object_get_data(G_OBJECT(plug), "qelm-traced-draws"));
  if (!left) {
    left = new int(0);
    g_object_set_data_full(G_OBJECT(plug), "qelm-traced-draws", left, [](gpointer p) { delete static_cast<int*>(p); });
  }
  if (*left <= 0) g_signal_connect_after(plug, "draw", G_CALLBACK(OnDrawTraced), GUINT_TO_POINTER(socket));
  *left = kTracedDraws;
}

void TPagePlug::TImpl::SetOnScreen(bool on) {
  if (on == onScreen) return;
  onScreen = on;
  if (rtl::TraceOn()) {
    rtl::TraceStep(on ? "host-plug-on-screen" : "host-plug-off-screen", static_cast<int64_t>(socket));
    if (on) TraceDraws(plug, socket);
  }
  if (!on) {
    ReleasePaint();
    // Hidden, the box's children lose the plug's focus: it comes back with them.
    GtkWidget* focus = gtk_window_get_focus(GTK_WINDOW(plug));
    g_set_weak_pointer(&lastFocus, focus && gtk_widget_is_ancestor(focus, box) ? focus : nullptr);
    gtk_widget_hide(box);
    return;
  }
  gtk_widget_show(box);
  // The socket's map and the host's word to show the tab's frame come apart; a frame painted
  // between them showed the plug's white where the page was about to be. Until a child is shown
  // the window keeps what it showed.
  if (!AnyChildVisible()) HoldPaint();
  if (lastFocus && !gtk_window_get_focus(GTK_WINDOW(plug)) && gtk_widget_is_ancestor(lastFocus, box))
    gtk_widget_grab_focus(lastFocus);
  g_clear_weak_pointer(&lastFocus);
}

bool TPagePlug::TImpl::AnyChildVisible() const {
  GList* children = gtk_container_get_children(GTK_CONTAINER(box));
  bool any = false;
  for (GList* c = children; c && !any; c = c->next) any = gtk_widget_get_visible(GTK_WIDGET(c->data));
  g_list_free(children);
  return any;
}

// The longest a shown tab keeps what its window showed before: a host that never shows a frame
// gets the plug's white after that.
constexpr guint kPaintHoldMs = 300;

void TPagePlug::TImpl::HoldPaint() {
  GdkWindow* window = gtk_widget_get_window(plug);
  if (frozen || !window) return;
  frozen = GDK_WINDOW(g_object_ref(window));
  gdk_window_freeze_updates(frozen);
  thawSource = g_timeout_add(kPaintHoldMs, OnPaintHeldTooLong, this);
}

void TPagePlug::TImpl::ReleasePaint() {
  if (thawSource) g_source_remove(thawSource);
  thawSource = 0;
  if (!frozen) return;
  if (!gdk_window_is_destroyed(frozen)) gdk_window_thaw_updates(frozen);
  g_clear_object(&frozen);
}

gboolean TPagePlug::TImpl::OnPaintHeldTooLong(gpointer self) {
  auto* impl = static_cast<TImpl*>(self);
  impl->thawSource = 0;
  impl->ReleasePaint();
  return G_SOURCE_REMOVE;
}

TPagePlug::TPagePlug(std::unique_ptr<TImpl> impl) : m_Impl(std::move(impl)) { m_Impl->owner = this; }

std::unique_ptr<TPagePlug> TPagePlug::Create(BrHandle socket) {
  if (socket == 0 || !ToolkitReady()) return nullptr;
  if (!SocketWindowExists(socket)) return nullptr;
  GtkWidget* plug = NewPlug(socket);
  if (!plug) return nullptr;
  auto impl = std::make_unique<TImpl>();
  impl->socket = socket;
  impl->plug = GTK_WIDGET(g_object_ref(plug));
  impl->box = NewPlugBox();
  gtk_container_add(GTK_CONTAINER(plug), impl->box);
  gtk_widget_show(impl->box);
  impl->ConnectSignals();
  gtk_widget_show(plug);  // step 3: realized and mapped, the socket takes it in
  InstallWatchFilter();
  TImpl* watched = impl.get();
  LivePlugs().push_back(watched);
  // A tab made behind the one on show starts hidden to the engine.
  RefreshChain(GDK_DISPLAY_XDISPLAY(gtk_widget_get_display(plug)), static_cast<::Window>(socket));
  watched->UpdateOnScreen();
  return std::unique_ptr<TPagePlug>(new TPagePlug(std::move(impl)));
}

TPagePlug::~TPagePlug() {
  auto& live = LivePlugs();
  live.erase(std::remove(live.begin(), live.end(), m_Impl.get()), live.end());
  m_Impl->ReleasePaint();
  g_clear_weak_pointer(&m_Impl->lastFocus);
  g_signal_handlers_disconnect_by_data(m_Impl->plug, m_Impl.get());
  if (!m_Impl->destroyed) {
    m_Impl->ReleaseChildren();
    gtk_widget_destroy(m_Impl->plug);
  }
  g_object_unref(m_Impl->plug);
}

uint64_t TPagePlug::WatchRequests() { return g_WatchRequests; }

void TPagePlug::WatchAgain(unsigned long window) {
  auto& watched = WatchedWindows();
  auto it = watched.find(static_cast<::Window>(window));
  if (it == watched.end()) return;
  GdkDisplay* display = gdk_display_get_default();
  Display* dpy = GDK_DISPLAY_XDISPLAY(display);
  constexpr long kOurs = StructureNotifyMask | PropertyChangeMask;
  gdk_x11_display_error_trap_push(display);
  XWindowAttributes attributes;
  ++g_WatchRequests;
  if (XGetWindowAttributes(dpy, it->first, &attributes)) {
    // What the toolkit asked for is its own from now on.
    it->second.theirEvents = attributes.your_event_mask;
    if ((attributes.your_event_mask & kOurs) != kOurs) {
      ++g_WatchRequests;
      XSelectInput(dpy, it->first, attributes.your_event_mask | kOurs);
    }
  }
  gdk_x11_display_error_trap_pop_ignored(display);
}

BrHandle TPagePlug::Socket() const { return m_Impl->socket; }

bool TPagePlug::IsEmbedded() const {
  return !m_Impl->destroyed && gtk_plug_get_embedded(GTK_PLUG(m_Impl->plug));
}

int TPagePlug::Width() const { return m_Impl->destroyed ? 0 : gtk_widget_get_allocated_width(m_Impl->plug); }
int TPagePlug::Height() const { return m_Impl->destroyed ? 0 : gtk_widget_get_allocated_height(m_Impl->plug); }

void TPagePlug::Add(NativeWidget child, int height, int position) {
  if (!child || m_Impl->destroyed) return;
  GtkWidget* widget = GTK_WIDGET(child);
  if (!Contains(child)) {
    if (GtkWidget* parent = gtk_widget_get_parent(widget)) {
      g_object_ref(widget);  // keep it while it moves from one container to the other
      gtk_container_remove(GTK_CONTAINER(parent), widget);
      gtk_box_pack_start(GTK_BOX(m_Impl->box), widget, height < 0, TRUE, 0);
      g_object_unref(widget);
    } else {
      gtk_box_pack_start(GTK_BOX(m_Impl->box), widget, height < 0, TRUE, 0);
    }
  }
  SetHeight(child, height);
  if (position >= 0) SetPosition(child, position);
}

void TPagePlug::Remove(NativeWidget child) {
  if (Contains(child)) gtk_container_remove(GTK_CONTAINER(m_Impl->box), GTK_WIDGET(child));
}

bool TPagePlug::Contains(NativeWidget child) const {
  return child && !m_Impl->destroyed && gtk_widget_get_parent(GTK_WIDGET(child)) == m_Impl->box;
}

void TPagePlug::SetVisible(NativeWidget child, bool visible) {
  if (!Contains(child)) return;
  gtk_widget_set_visible(GTK_WIDGET(child), visible);
  if (visible) m_Impl->ReleasePaint();  // painted now with what it holds
}

bool TPagePlug::IsVisible(NativeWidget child) const {
  return Contains(child) && gtk_widget_get_visible(GTK_WIDGET(child));
}

void TPagePlug::SetHeight(NativeWidget child, int height) {
  if (!Contains(child)) return;
  GtkWidget* widget = GTK_WIDGET(child);
  // The size request stays inside the box, which asks the plug for nothing.
  gtk_widget_set_size_request(widget, -1, height < 0 ? -1 : height);
  gtk_box_set_child_packing(GTK_BOX(m_Impl->box), widget, height < 0, TRUE, 0, GTK_PACK_START);
}

void TPagePlug::SetPosition(NativeWidget child, int position) {
  if (Contains(child)) gtk_box_reorder_child(GTK_BOX(m_Impl->box), GTK_WIDGET(child), position);
}

NativeWidget TPagePlug::Window() const { return m_Impl->destroyed ? nullptr : m_Impl->plug; }
NativeWidget TPagePlug::Container() const { return m_Impl->destroyed ? nullptr : m_Impl->box; }

void TPagePlug::Show() {
  if (!m_Impl->destroyed) gtk_widget_show(m_Impl->plug);
}

void TPagePlug::Hide() {
  if (!m_Impl->destroyed) gtk_widget_hide(m_Impl->plug);
}

}  // namespace web
