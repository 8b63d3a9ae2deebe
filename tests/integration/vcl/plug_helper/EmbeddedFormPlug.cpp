// Stands in for the page host in the embedding tests: an embedded form in a plug of its own
// process, embedded into the socket whose X window id is the first argument. Prints
// "origin X Y" whenever the form's screen origin changes; ends when the socket goes or after
// a minute.
#include "platform/vcl/EmbeddedForm.h"
#include "platform/vcl/ExtCtrls.h"

#include <gtk/gtk.h>
#include <gtk/gtkx.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  vcl::TApplication app(vcl::TBackendKind::Gtk);
  vcl::TEmbeddedForm form;
  form.SetColor(vcl::clWhite);
  GtkWidget* plug = gtk_plug_new(Window(std::strtoul(argv[1], nullptr, 10)));
  gtk_container_add(GTK_CONTAINER(plug), GTK_WIDGET(form.NativeWidget()));
  form.Show();
  gtk_widget_show_all(plug);
  vcl::TPoint last{-100000, -100000};
  int ticks = 0;
  vcl::TTimer timer;
  timer.SetInterval(20);
  timer.OnTimer = [&](vcl::TObject*) {
    const vcl::TPoint at = form.ClientToScreen({0, 0});
    if (!(at == last)) {
      last = at;
      std::printf("origin %d %d\n", at.X, at.Y);
      std::fflush(stdout);
    }
    if (++ticks > 3000 || (ticks > 100 && !gtk_plug_get_embedded(GTK_PLUG(plug)))) app.Terminate();
  };
  while (!app.Terminated()) app.HandleMessage();
  return 0;
}
