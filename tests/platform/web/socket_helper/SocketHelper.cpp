// Stands in for the shell in the embedding tests: a top-level window holding one GtkSocket.
// Prints "xid N" once the socket is realized, then "plug-added" / "plug-removed" as they
// happen. Reads commands from its input: "size" prints "size minW minH natW natH" of the
// socket's size request, "close-socket" destroys the socket, "hide socket" / "show socket" and
// "hide window" / "show window" unmap and map the socket or its window (answering "hidden" or
// "shown" once the server has it), "quit" (or the end of the input) ends the program.
#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <gtk/gtkx.h>
#include <X11/extensions/Xcomposite.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

namespace {

GtkWidget* g_Socket = nullptr;
GtkWidget* g_Window = nullptr;

void Say(const char* text) {
  std::printf("%s\n", text);
  std::fflush(stdout);
}

void OnPlugAdded(GtkSocket*, gpointer) { Say("plug-added"); }

gboolean OnPlugRemoved(GtkSocket*, gpointer) {
  Say("plug-removed");
  return TRUE;  // keep the socket: the sheet outlives the page host
}

gboolean OnInput(GIOChannel* channel, GIOCondition, gpointer) {
  gchar* line = nullptr;
  GIOStatus status = g_io_channel_read_line(channel, &line, nullptr, nullptr, nullptr);
  if (status == G_IO_STATUS_EOF || status == G_IO_STATUS_ERROR || (line && std::strncmp(line, "quit", 4) == 0)) {
    g_free(line);
    gtk_main_quit();
    return G_SOURCE_REMOVE;
  }
  if (line && std::strncmp(line, "size", 4) == 0 && g_Socket) {
    // What the socket asks of the shell's layout, as the plug's hints made it: first take in
    // every X event the server has for us (the plug's hints arrive as property changes).
    gdk_display_sync(gdk_display_get_default());
    while (gtk_events_pending()) gtk_main_iteration();
    gint minW = 0, natW = 0, minH = 0, natH = 0;
    gtk_widget_get_preferred_width(g_Socket, &minW, &natW);
    gtk_widget_get_preferred_height(g_Socket, &minH, &natH);
    char text[96];
    std::snprintf(text, sizeof text, "size %d %d %d %d", minW, minH, natW, natH);
    Say(text);
  }
  for (const char* verb : {"hide ", "show "}) {
    if (!line || std::strncmp(line, verb, 5) != 0) continue;
    GtkWidget* target = std::strncmp(line + 5, "socket", 6) == 0 ? g_Socket : g_Window;
    if (!target) continue;
    const bool show = verb[0] == 's';
    gtk_widget_set_visible(target, show);
    gdk_display_sync(gdk_display_get_default());
    Say(show ? "shown" : "hidden");
  }
  if (line && std::strncmp(line, "close-socket", 12) == 0 && g_Socket) {
    gtk_widget_destroy(g_Socket);
    g_Socket = nullptr;
    Say("socket-closed");
  }
  g_free(line);
  return G_SOURCE_CONTINUE;
}

}  // namespace

int main(int argc, char** argv) {
  gdk_set_allowed_backends("x11");
  gtk_init(&argc, &argv);
  int x = argc > 1 ? std::atoi(argv[1]) : 0;
  int y = argc > 2 ? std::atoi(argv[2]) : 0;

  GtkWidget* window = g_Window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 320, 240);
  gtk_window_move(GTK_WINDOW(window), x, y);
  g_Socket = gtk_socket_new();
  g_signal_connect(g_Socket, "plug-added", G_CALLBACK(OnPlugAdded), nullptr);
  g_signal_connect(g_Socket, "plug-removed", G_CALLBACK(OnPlugRemoved), nullptr);
  gtk_container_add(GTK_CONTAINER(window), g_Socket);
  gtk_widget_show_all(window);
  gtk_widget_realize(g_Socket);

  // Off-screen storage for the window, so other tests' windows on the same display cannot
  // cover what the test reads back.
  Display* display = GDK_DISPLAY_XDISPLAY(gdk_display_get_default());
  int event = 0, error = 0;
  if (XCompositeQueryExtension(display, &event, &error))
    XCompositeRedirectWindow(display, GDK_WINDOW_XID(gtk_widget_get_window(window)), CompositeRedirectAutomatic);

  GIOChannel* input = g_io_channel_unix_new(0);
  g_io_add_watch(input, GIOCondition(G_IO_IN | G_IO_HUP | G_IO_ERR), OnInput, nullptr);

  char text[64];
  std::snprintf(text, sizeof text, "xid %lu", static_cast<unsigned long>(gtk_socket_get_id(GTK_SOCKET(g_Socket))));
  Say(text);
  gtk_main();
  return 0;
}
