/*
 * Opens the page host's save-file chooser and its form-resubmission question, and passes each
 * answer to a caller's callback. Both functions first install the dialog placement hook. They then
 * show the dialog without blocking and return a closure that cancels the dialog while it is still
 * open. The dialog's response handler destroys the dialog, frees the heap-held callback and then
 * runs it, so a cancel from the closure also goes through that handler. Accepted save paths update
 * a folder that is kept in a function-local static for the run.
 */
#include "platform/web/PageDesktop.h"

#include <gtk/gtk.h>

#include <memory>

#include "platform/web/Downloads.h"
#include "platform/web/WebContext.h"

namespace web {

// ---- save dialog ----------------------------------------------------------------------------

namespace {

// Heap box for the callback, owned by the response handler, which deletes it on the dialog's one
// response.
struct TChooserState {
  std::function<void(const std::string&)> done;
};

// The folder the user last saved into, for the run: the next question starts there.
std::string& LastFolder() {
  static std::string folder;
  return folder;
}

void AddPictureFilters(GtkFileChooser* chooser) {
  static const char* const kAll[] = {"*.gif", "*.png", "*.jpg", "*.jpeg", "*.bmp", "*.tif",
                                     "*.tiff", "*.ico", "*.emf", "*.wmf", "*.webp", "*.svg"};
  GtkFileFilter* all = gtk_file_filter_new();
  gtk_file_filter_set_name(all, "所有图片");
  for (const char* p : kAll) gtk_file_filter_add_pattern(all, p);
  gtk_file_chooser_add_filter(chooser, all);
  GtkFileFilter* any = gtk_file_filter_new();
  gtk_file_filter_set_name(any, "所有文件");
  gtk_file_filter_add_pattern(any, "*");
  gtk_file_chooser_add_filter(chooser, any);
}

// Closing answers as Cancel would; a dialog already answered is gone and left alone.
std::function<void()> CancelWhileOpen(GtkWidget* dialog) {
  // Heap cell that GTK sets to null when the dialog is finalized, so a late cancel sees null
  // instead of a dead widget.
  GtkWidget** watch = new GtkWidget*(dialog);
  g_object_add_weak_pointer(G_OBJECT(dialog), reinterpret_cast<gpointer*>(watch));
  // Copies of the closure share the cell; the last one to go unregisters the weak pointer if the
  // dialog still lives, then frees the cell.
  return [watch = std::shared_ptr<GtkWidget*>(watch, [](GtkWidget** w) {
            if (*w) g_object_remove_weak_pointer(G_OBJECT(*w), reinterpret_cast<gpointer*>(w));
            delete w;
          })] {
    // Emitting Cancel runs the response handler, so done still runs once, with the empty or false
    // answer.
    if (*watch) gtk_dialog_response(GTK_DIALOG(*watch), GTK_RESPONSE_CANCEL);
  };
}

}  // namespace

std::function<void()> ChooseSaveFile(const std::string& title, const std::string& suggestedName, bool pictures,
                    std::function<void(const std::string& path)> done) {
  detail::PlaceDialogs();  // modal, centred on the shell's window, with the keyboard
  GtkWidget* dialog = gtk_file_chooser_dialog_new(title.c_str(), nullptr, GTK_FILE_CHOOSER_ACTION_SAVE,
                                                  "取消(_C)", GTK_RESPONSE_CANCEL, "保存(_S)",
                                                  GTK_RESPONSE_ACCEPT, nullptr);
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);  // Enter saves
  // An existing file is replaced only after the dialog's own question.
  gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
  const std::string& last = LastFolder();
  // A remembered folder that has been deleted or renamed since is skipped, and the download folder
  // is used instead.
  const bool lastThere = !last.empty() && g_file_test(last.c_str(), G_FILE_TEST_IS_DIR);
  gtk_file_chooser_set_current_folder(chooser, lastThere ? last.c_str() : DownloadFolder().c_str());
  if (!suggestedName.empty()) gtk_file_chooser_set_current_name(chooser, suggestedName.c_str());
  if (pictures) AddPictureFilters(chooser);
  // Moved out of the caller's std::function so the C signal handler can reach it through the
  // user-data pointer.
  auto* state = new TChooserState{std::move(done)};
  g_signal_connect(dialog, "response", G_CALLBACK(+[](GtkDialog* d, gint response, gpointer data) {
                     auto* st = static_cast<TChooserState*>(data);
                     std::string path;
                     if (response == GTK_RESPONSE_ACCEPT) {
                       if (char* f = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(d))) {
                         path = f;
                         g_free(f);
                         gchar* folder = g_path_get_dirname(path.c_str());
                         // Only accepted saves that return a filename move the remembered folder;
                         // a cancel leaves it as it was.
                         LastFolder() = folder;
                         g_free(folder);
                       }
                     }
                     gtk_widget_destroy(GTK_WIDGET(d));
                     // The callback is taken out and the state freed before the call, so a
                     // callback that opens another chooser finds nothing of this one left to
                     // touch.
                     auto cb = std::move(st->done);
                     delete st;
                     if (cb) cb(path);
                   }),
                   state);
  gtk_widget_show(dialog);
  return CancelWhileOpen(dialog);
}

// ---- the form's resubmission ------------------------------------------------------------------

std::function<void()> AskResubmitForm(std::function<void(bool resend)> done) {
  detail::PlaceDialogs();
  GtkWidget* dialog = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_QUESTION, GTK_BUTTONS_NONE,
                                             "要再次提交表单吗？");
  gtk_message_dialog_format_secondary_text(
      GTK_MESSAGE_DIALOG(dialog), "此网页使用了您之前输入的信息。再次提交会重复您之前的操作（例如一次付款或一条留言）。");
  gtk_window_set_title(GTK_WINDOW(dialog), "重新提交表单");
  gtk_dialog_add_buttons(GTK_DIALOG(dialog), "取消(_C)", GTK_RESPONSE_CANCEL, "重新提交(_R)", GTK_RESPONSE_ACCEPT,
                         nullptr);
  // Enter does the harmless thing.
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_CANCEL);
  // Heap-held for the same reason as TChooserState; the response handler's unique_ptr frees it
  // even if the callback is empty.
  auto* state = new std::function<void(bool)>(std::move(done));
  g_signal_connect(dialog, "response", G_CALLBACK(+[](GtkDialog* d, gint response, gpointer data) {
                     std::unique_ptr<std::function<void(bool)>> cb(static_cast<std::function<void(bool)>*>(data));
                     gtk_widget_destroy(GTK_WIDGET(d));
                     if (*cb) (*cb)(response == GTK_RESPONSE_ACCEPT);
                   }),
                   state);
  gtk_widget_show(dialog);
  return CancelWhileOpen(dialog);
}

}  // namespace web
