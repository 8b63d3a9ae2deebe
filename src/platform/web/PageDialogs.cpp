// Where the page host's dialogs open. The page host has no window of its own on screen: its
// pages live in plugs inside the shell's main window, in another process. A dialog asked for by a
// page (save as, print, the page's file chooser) therefore belongs to the shell's main window:
// transient for it (so a window manager keeps it above), centred on it, modal for our pages, and
// holding the keyboard. With no window manager nothing places or focuses a new window: we do.
// A dialog that another dialog of ours opened (the overwrite question) is centred on that one.
#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <gtk/gtkx.h>

#include <X11/Xlib.h>

#include <algorithm>

#include "platform/web/PagePlug.h"
#include "platform/web/WebContext.h"

namespace web::detail {

namespace {

constexpr char kPlacedKey[] = "qelm-dialog-placed";
// A window of ours that holds nothing up (a download's): its value is its step in the cascade.
constexpr char kModelessKey[] = "qelm-dialog-modeless";

struct TRect {
  int X = 0, Y = 0, W = 0, H = 0;
};

bool HasWindowManager(GdkScreen* screen) {
  return gdk_x11_screen_supports_net_wm_hint(screen, gdk_atom_intern_static_string("_NET_ACTIVE_WINDOW"));
}

bool HasProperty(Display* dpy, Window w, Atom property) {
  Atom type = None;
  int format = 0;
  unsigned long items = 0, after = 0;
  unsigned char* data = nullptr;
  const int status = XGetWindowProperty(dpy, w, property, 0, 0, False, AnyPropertyType, &type, &format, &items,
                                        &after, &data);
  if (data) XFree(data);
  return status == Success && type != None;
}

// The program window w lies in: the first ancestor with a WM_CLASS (a toolkit sets it on its
// top-level windows; a window manager's frame around one has none), else the child of the root.
Window ClientToplevel(Display* dpy, Window w) {
  const Atom wmClass = XInternAtom(dpy, "WM_CLASS", False);
  while (w) {
    if (HasProperty(dpy, w, wmClass)) return w;
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(dpy, w, &root, &parent, &children, &count)) return 0;
    if (children) XFree(children);
    if (parent == root || parent == 0) return w;
    w = parent;
  }
  return 0;
}

// The shell's main window, found from the socket one of our plugs is embedded in (every plug
// of this process is in the same window); 0 when none is embedded.
Window ShellWindow(GdkDisplay* display) {
  Window socket = 0;
  GList* tops = gtk_window_list_toplevels();
  for (GList* l = tops; l && !socket; l = l->next) {
    if (!GTK_IS_PLUG(l->data) || !gtk_plug_get_embedded(GTK_PLUG(l->data))) continue;
    if (GdkWindow* s = gtk_plug_get_socket_window(GTK_PLUG(l->data))) socket = GDK_WINDOW_XID(s);
  }
  g_list_free(tops);
  if (!socket) return 0;
  gdk_x11_display_error_trap_push(display);  // the shell may have closed the window meanwhile
  const Window top = ClientToplevel(GDK_DISPLAY_XDISPLAY(display), socket);
  return gdk_x11_display_error_trap_pop(display) == 0 ? top : 0;
}

bool WindowRect(GdkDisplay* display, Window w, TRect& r) {
  Display* dpy = GDK_DISPLAY_XDISPLAY(display);
  gdk_x11_display_error_trap_push(display);
  Window root = 0, child = 0;
  int x = 0, y = 0;
  unsigned width = 0, height = 0, border = 0, depth = 0;
  bool ok = XGetGeometry(dpy, w, &root, &x, &y, &width, &height, &border, &depth) &&
            XTranslateCoordinates(dpy, w, root, 0, 0, &x, &y, &child);
  if (gdk_x11_display_error_trap_pop(display) != 0) ok = false;
  if (ok) r = {x, y, int(width), int(height)};
  return ok;
}

TRect WorkArea(GtkWindow* dialog, const TRect& owner) {
  GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(dialog));
  GdkMonitor* monitor = gdk_display_get_monitor_at_point(display, owner.X + owner.W / 2, owner.Y + owner.H / 2);
  GdkRectangle area{0, 0, 0, 0};
  if (monitor) gdk_monitor_get_workarea(monitor, &area);
  return {area.x, area.y, area.width, area.height};
}

// What a placed dialog keeps: its owner and the size it was given.
struct TPlacement {
  Window owner = 0;          // an X window of the shell or of ours
  GdkWindow* foreign = nullptr;  // the shell's window as a toolkit window, for the transient hint
  int w = 0, h = 0;
  bool sized = false;        // a size of our own (the file chooser's), applied again once mapped
  int step = 0;              // a modeless window's place in the cascade (1 is the first)
};

void FreePlacement(gpointer data) {
  auto* p = static_cast<TPlacement*>(data);
  if (p->foreign) g_object_unref(p->foreign);
  delete p;
}

// Centres the dialog on its owner, inside the screen's work area.
void Centre(GtkWindow* dialog, const TPlacement& p) {
  GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(dialog));
  TRect owner;
  if (!p.owner || !WindowRect(display, p.owner, owner)) {
    gtk_window_set_position(dialog, GTK_WIN_POS_CENTER);
    return;
  }
  int w = p.w, h = p.h;
  if (!p.sized) gtk_window_get_size(dialog, &w, &h);
  const TRect area = WorkArea(dialog, owner);
  int x = owner.X + (owner.W - w) / 2, y = owner.Y + (owner.H - h) / 2;
  // Several download windows: each a step below and right of the one before, not on top of it.
  if (p.step > 1) {
    x += ((p.step - 1) % 8) * 28;
    y += ((p.step - 1) % 8) * 28;
  }
  if (area.W > 0) {
    x = std::clamp(x, area.X, std::max(area.X, area.X + area.W - w));
    y = std::clamp(y, area.Y, std::max(area.Y, area.Y + area.H - h));
  }
  gtk_window_move(dialog, x, y);
}

// Without a window manager the keyboard goes where we say: at once, whatever the last event.
void FocusWindow(GdkDisplay* display, Window w) {
  gdk_x11_display_error_trap_push(display);
  XSetInputFocus(GDK_DISPLAY_XDISPLAY(display), w, RevertToParent, CurrentTime);
  gdk_x11_display_error_trap_pop_ignored(display);  // the window may be gone already
}

void OnRealize(GtkWidget* dialog, TPlacement* p) {
  if (p->foreign) gdk_window_set_transient_for(gtk_widget_get_window(dialog), p->foreign);
}

// The shell raised its window (a click on it): with no window manager, the dialog goes back on
// top, as a transient window would be kept.
GdkFilterReturn OnOwnerEvent(GdkXEvent* xevent, GdkEvent*, gpointer data) {
  auto* dialog = static_cast<GtkWidget*>(data);
  const XEvent* e = static_cast<const XEvent*>(xevent);
  if (e->type == ConfigureNotify && gtk_widget_get_mapped(dialog) &&
      !HasWindowManager(gtk_widget_get_screen(dialog)))
    gdk_window_raise(gtk_widget_get_window(dialog));
  return GDK_FILTER_CONTINUE;
}

gboolean OnMapEvent(GtkWidget* dialog, GdkEvent*, TPlacement* p) {
  // A file chooser sizes itself from the font once shown: our size, and the centre, again.
  if (p->sized) gtk_window_resize(GTK_WINDOW(dialog), p->w, p->h);
  Centre(GTK_WINDOW(dialog), *p);
  GdkDisplay* display = gtk_widget_get_display(dialog);
  if (!HasWindowManager(gtk_widget_get_screen(dialog)))
    FocusWindow(display, GDK_WINDOW_XID(gtk_widget_get_window(dialog)));
  return FALSE;
}

void OnUnmap(GtkWidget* dialog, TPlacement* p) {
  // The keyboard goes back to the window it was taken from.
  if (p->owner && !HasWindowManager(gtk_widget_get_screen(dialog)))
    FocusWindow(gtk_widget_get_display(dialog), p->owner);
}

void OnDestroy(GtkWidget* dialog, TPlacement* p) {
  if (p->foreign) gdk_window_remove_filter(p->foreign, OnOwnerEvent, dialog);
}

void Place(GtkWindow* dialog) {
  if (g_object_get_data(G_OBJECT(dialog), kPlacedKey)) return;
  GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(dialog));
  if (!GDK_IS_X11_DISPLAY(display)) return;
  auto* p = new TPlacement;
  g_object_set_data_full(G_OBJECT(dialog), kPlacedKey, p, FreePlacement);

  GtkWindow* parent = gtk_window_get_transient_for(dialog);
  if (parent && !GTK_IS_PLUG(parent) && gtk_widget_get_realized(GTK_WIDGET(parent))) {
    p->owner = GDK_WINDOW_XID(gtk_widget_get_window(GTK_WIDGET(parent)));
  } else {
    // Asked by a page (its plug, or nothing, as the parent): the shell's main window owns it.
    p->owner = ShellWindow(display);
    if (parent) gtk_window_set_transient_for(dialog, nullptr);  // a plug is no window to stay above
    if (p->owner) {
      p->foreign = gdk_x11_window_foreign_new_for_display(display, p->owner);
      if (p->foreign) {
        gdk_window_set_events(p->foreign, GdkEventMask(gdk_window_get_events(p->foreign) | GDK_STRUCTURE_MASK));
        TPagePlug::WatchAgain(p->owner);  // the set replaced the hidden-tab watch's events
        gdk_window_add_filter(p->foreign, OnOwnerEvent, dialog);
      }
    }
  }
  p->step = GPOINTER_TO_INT(g_object_get_data(G_OBJECT(dialog), kModelessKey));
  gtk_window_set_modal(dialog, p->step == 0);

  if (GTK_IS_FILE_CHOOSER(dialog)) {
    // The chooser's own size is for a large screen (1096 x 822 at the usual font): it fits the
    // owner instead, never smaller than its rows and buttons need.
    TRect owner{0, 0, 1024, 768};
    if (p->owner) WindowRect(display, p->owner, owner);
    const TRect area = WorkArea(dialog, owner);
    const int maxW = area.W > 0 ? area.W - 20 : 1000, maxH = area.H > 0 ? area.H - 20 : 740;
    p->w = std::min(std::clamp(owner.W * 85 / 100, 640, 900), maxW);
    p->h = std::min(std::clamp(owner.H * 85 / 100, 440, 620), maxH);
    p->sized = true;
    gtk_window_set_default_size(dialog, p->w, p->h);
  }
  Centre(dialog, *p);
  g_signal_connect_after(dialog, "realize", G_CALLBACK(OnRealize), p);
  g_signal_connect(dialog, "map-event", G_CALLBACK(OnMapEvent), p);
  g_signal_connect(dialog, "unmap", G_CALLBACK(OnUnmap), p);
  g_signal_connect(dialog, "destroy", G_CALLBACK(OnDestroy), p);
  if (gtk_widget_get_realized(GTK_WIDGET(dialog))) OnRealize(GTK_WIDGET(dialog), p);
}

gboolean OnShowHook(GSignalInvocationHint*, guint count, const GValue* params, gpointer) {
  if (count > 0) {
    GObject* object = G_OBJECT(g_value_peek_pointer(&params[0]));
    if (GTK_IS_DIALOG(object)) Place(GTK_WINDOW(object));
  }
  return TRUE;  // stays installed
}

}  // namespace

void MarkModeless(GtkWindow* window, int cascade) {
  g_object_set_data(G_OBJECT(window), kModelessKey, GINT_TO_POINTER(cascade + 1));
}

void PlaceDialogs() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  g_signal_add_emission_hook(g_signal_lookup("show", GTK_TYPE_WIDGET), 0, OnShowHook, nullptr, nullptr);
}

}  // namespace web::detail
