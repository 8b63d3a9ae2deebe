// The least a GTK 3 program with a window pays: an 800 x 600 window that draws one line of
// Chinese text with Pango, nothing else. floor.py measures it beside the browsers.
#include <gtk/gtk.h>

namespace {

gboolean Draw(GtkWidget* widget, cairo_t* cr, gpointer) {
  PangoLayout* layout = gtk_widget_create_pango_layout(widget, "文件 编辑 查看 收藏 工具 帮助 完成");
  cairo_move_to(cr, 10, 10);
  pango_cairo_show_layout(cr, layout);
  g_object_unref(layout);
  return FALSE;
}

}  // namespace

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), argc > 1 ? argv[1] : "GTK window");
  gtk_window_set_default_size(GTK_WINDOW(window), 800, 600);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  GtkWidget* area = gtk_drawing_area_new();
  gtk_container_add(GTK_CONTAINER(window), area);
  g_signal_connect(area, "draw", G_CALLBACK(Draw), nullptr);
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
