#include "platform/web/PageDesktop.h"

#include <gtk/gtk.h>

namespace web {

// ---- save dialog ----------------------------------------------------------------------------

namespace {

struct TChooserState {
  std::function<void(const std::string&)> done;
};

void AddPictureFilters(GtkFileChooser* chooser) {
  static const char* const kAll[] = {"*.gif", "*.png", "*.jpg", "*.jpeg", "*.bmp", "*.tif",
                                     "*.tiff", "*.ico", "*.emf", "*.wmf", "*.webp", "*.svg"};
  GtkFileFilter* all = gtk_file_filter_new();
  gtk_file_filter_set_name(all, "All pictures");
  for (const char* p : kAll) gtk_file_filter_add_pattern(all, p);
  gtk_file_chooser_add_filter(chooser, all);
  GtkFileFilter* any = gtk_file_filter_new();
  gtk_file_filter_set_name(any, "All files");
  gtk_file_filter_add_pattern(any, "*");
  gtk_file_chooser_add_filter(chooser, any);
}

}  // namespace

void ChooseSaveFile(const std::string& title, const std::string& suggestedName, bool pictures,
                    std::function<void(const std::string& path)> done) {
  GtkWidget* dialog = gtk_file_chooser_dialog_new(title.c_str(), nullptr, GTK_FILE_CHOOSER_ACTION_SAVE,
                                                  "_Cancel", GTK_RESPONSE_CANCEL, "_Save",
                                                  GTK_RESPONSE_ACCEPT, nullptr);
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
  gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
  if (!suggestedName.empty()) gtk_file_chooser_set_current_name(chooser, suggestedName.c_str());
  if (pictures) AddPictureFilters(chooser);
  auto* state = new TChooserState{std::move(done)};
  g_signal_connect(dialog, "response", G_CALLBACK(+[](GtkDialog* d, gint response, gpointer data) {
                     auto* st = static_cast<TChooserState*>(data);
                     std::string path;
                     if (response == GTK_RESPONSE_ACCEPT) {
                       if (char* f = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(d))) {
                         path = f;
                         g_free(f);
                       }
                     }
                     gtk_widget_destroy(GTK_WIDGET(d));
                     auto cb = std::move(st->done);
                     delete st;
                     if (cb) cb(path);
                   }),
                   state);
  gtk_window_set_keep_above(GTK_WINDOW(dialog), TRUE);
  gtk_widget_show(dialog);
}

// ---- colour sheet ---------------------------------------------------------------------------

struct TColourSheet::TImpl {
  TColourSheet* owner = nullptr;
  GtkWidget* box = nullptr;
  double r = 1, g = 1, b = 1;
};

TColourSheet::TColourSheet(uint32_t rgb) : m_Impl(std::make_unique<TImpl>()) {
  m_Impl->owner = this;
  m_Impl->r = ((rgb >> 16) & 0xFF) / 255.0;
  m_Impl->g = ((rgb >> 8) & 0xFF) / 255.0;
  m_Impl->b = (rgb & 0xFF) / 255.0;
  m_Impl->box = gtk_event_box_new();
  g_object_ref_sink(m_Impl->box);
  gtk_widget_set_app_paintable(m_Impl->box, TRUE);
  g_signal_connect(m_Impl->box, "draw", G_CALLBACK(+[](GtkWidget*, cairo_t* cr, gpointer data) -> gboolean {
                     auto* impl = static_cast<TImpl*>(data);
                     cairo_set_source_rgb(cr, impl->r, impl->g, impl->b);
                     cairo_paint(cr);
                     return TRUE;
                   }),
                   m_Impl.get());
  g_signal_connect(m_Impl->box, "button-press-event",
                   G_CALLBACK(+[](GtkWidget*, GdkEventButton* e, gpointer data) -> gboolean {
                     auto* impl = static_cast<TImpl*>(data);
                     if (e->button == 1 && e->type == GDK_BUTTON_PRESS && impl->owner->OnClick)
                       impl->owner->OnClick();
                     return FALSE;
                   }),
                   m_Impl.get());
}

TColourSheet::~TColourSheet() {
  g_signal_handlers_disconnect_by_data(m_Impl->box, m_Impl.get());
  gtk_widget_destroy(m_Impl->box);
  g_object_unref(m_Impl->box);
}

NativeWidget TColourSheet::Widget() const { return m_Impl->box; }

}  // namespace web
