// The file chooser of a page's upload field: our own dialog, so it is placed like the page
// host's other dialogs (modal, on the shell's main window, with the keyboard) and so it closes
// with its page. The engine's own chooser stayed after its tab was closed, with nowhere to send
// the file.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <vector>

#include "platform/web/WebContext.h"

namespace web::detail {

namespace {

constexpr char kChooserKey[] = "qelm-upload-chooser";

struct TUpload {
  WebKitFileChooserRequest* request;
  WebKitWebView* view;  // weak: cleared when the page goes
};

void OnResponse(GtkDialog* dialog, gint response, TUpload* upload) {
  if (response == GTK_RESPONSE_ACCEPT) {
    GSList* files = gtk_file_chooser_get_filenames(GTK_FILE_CHOOSER(dialog));
    std::vector<const gchar*> names;
    for (GSList* f = files; f; f = f->next) names.push_back(static_cast<const gchar*>(f->data));
    names.push_back(nullptr);
    if (upload->view && names.size() > 1)
      webkit_file_chooser_request_select_files(upload->request, names.data());
    else
      webkit_file_chooser_request_cancel(upload->request);
    g_slist_free_full(files, g_free);
  } else {
    webkit_file_chooser_request_cancel(upload->request);
  }
  if (upload->view) g_object_set_data(G_OBJECT(upload->view), kChooserKey, nullptr);
  gtk_widget_destroy(GTK_WIDGET(dialog));
}

void FreeUpload(gpointer data, GClosure*) {
  auto* upload = static_cast<TUpload*>(data);
  if (upload->view) g_object_remove_weak_pointer(G_OBJECT(upload->view), reinterpret_cast<gpointer*>(&upload->view));
  g_object_unref(upload->request);
  delete upload;
}

gboolean OnRunFileChooser(WebKitWebView* view, WebKitFileChooserRequest* request, gpointer) {
  PlaceDialogs();
  const bool multiple = webkit_file_chooser_request_get_select_multiple(request);
  GtkWidget* dialog = gtk_file_chooser_dialog_new(multiple ? "选择要上传的文件（可多选）" : "选择要上传的文件", nullptr,
                                                  GTK_FILE_CHOOSER_ACTION_OPEN, "取消(_C)", GTK_RESPONSE_CANCEL,
                                                  "打开(_O)", GTK_RESPONSE_ACCEPT, nullptr);
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
  gtk_file_chooser_set_select_multiple(chooser, multiple);
  gtk_file_chooser_set_local_only(chooser, TRUE);
  if (GtkFileFilter* filter = webkit_file_chooser_request_get_mime_types_filter(request)) {
    gtk_file_chooser_add_filter(chooser, filter);  // the page's accepted kinds first
    GtkFileFilter* any = gtk_file_filter_new();
    gtk_file_filter_set_name(any, "所有文件");
    gtk_file_filter_add_pattern(any, "*");
    gtk_file_chooser_add_filter(chooser, any);
    gtk_file_chooser_set_filter(chooser, filter);
  }
  auto* upload = new TUpload{WEBKIT_FILE_CHOOSER_REQUEST(g_object_ref(request)), view};
  g_object_add_weak_pointer(G_OBJECT(view), reinterpret_cast<gpointer*>(&upload->view));
  g_signal_connect_data(dialog, "response", G_CALLBACK(OnResponse), upload, FreeUpload, GConnectFlags(0));
  g_object_set_data(G_OBJECT(view), kChooserKey, dialog);
  gtk_widget_show(dialog);
  return TRUE;  // ours: the engine shows none of its own
}

// The page goes (its tab closed): its chooser goes with it, answering nothing.
void OnViewDestroy(GtkWidget* view, gpointer) {
  if (auto* dialog = static_cast<GtkWidget*>(g_object_get_data(G_OBJECT(view), kChooserKey))) {
    g_object_set_data(G_OBJECT(view), kChooserKey, nullptr);
    gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_CANCEL);
  }
}

}  // namespace

void HandleFileChoosers(WebKitWebView* view) {
  g_signal_connect(view, "run-file-chooser", G_CALLBACK(OnRunFileChooser), nullptr);
  g_signal_connect(view, "destroy", G_CALLBACK(OnViewDestroy), nullptr);
}

}  // namespace web::detail
