#include "platform/web/PagePlug.h"

#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <gtk/gtkx.h>
#include <X11/Xlib.h>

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

}  // namespace

// ---------------------------------------------------------------------------------------------

struct TPagePlug::TImpl {
  TPagePlug* owner = nullptr;
  BrHandle socket = 0;
  GtkWidget* plug = nullptr;  // our own reference on top of the toolkit's
  GtkWidget* box = nullptr;
  bool destroyed = false;

  void ConnectSignals();
  void ReleaseChildren();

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
  self->ReleaseChildren();
  self->destroyed = true;
  if (self->owner && self->owner->OnUnembedded) self->owner->OnUnembedded();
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
  return std::unique_ptr<TPagePlug>(new TPagePlug(std::move(impl)));
}

TPagePlug::~TPagePlug() {
  g_signal_handlers_disconnect_by_data(m_Impl->plug, m_Impl.get());
  if (!m_Impl->destroyed) {
    m_Impl->ReleaseChildren();
    gtk_widget_destroy(m_Impl->plug);
  }
  g_object_unref(m_Impl->plug);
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
  if (Contains(child)) gtk_widget_set_visible(GTK_WIDGET(child), visible);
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
