#include "platform/web/PageDesktop.h"

#include <gtk/gtk.h>

namespace web {

// ---- popup menu -------------------------------------------------------------------------------

namespace {

struct TMenuState {
  std::vector<TPopupItem> items;
  int chosen = -1;
};

gboolean RunChosen(gpointer data) {
  auto* state = static_cast<TMenuState*>(data);
  if (state->chosen >= 0 && state->items[state->chosen].OnClick) state->items[state->chosen].OnClick();
  delete state;
  return G_SOURCE_REMOVE;
}

}  // namespace

void PopupMenu(const std::vector<TPopupItem>& items) {
  if (items.empty()) return;
  GtkWidget* menu = gtk_menu_new();
  auto* state = new TMenuState{items, -1};
  for (size_t i = 0; i < items.size(); ++i) {
    GtkWidget* item = items[i].Caption == "-" ? gtk_separator_menu_item_new()
                                              : gtk_menu_item_new_with_label(items[i].Caption.c_str());
    gtk_widget_set_sensitive(item, items[i].Enabled && bool(items[i].OnClick));
    g_object_set_data(G_OBJECT(item), "qelm-index", GINT_TO_POINTER(int(i)));
    g_signal_connect(item, "activate", G_CALLBACK(+[](GtkMenuItem* it, gpointer data) {
                       static_cast<TMenuState*>(data)->chosen =
                           GPOINTER_TO_INT(g_object_get_data(G_OBJECT(it), "qelm-index"));
                     }),
                     state);
    gtk_menu_shell_append(GTK_MENU_SHELL(menu), item);
  }
  gtk_widget_show_all(menu);
  // The item's "activate" comes after the menu's "deactivate"; the command runs from an idle
  // turn after both, and the menu goes with it.
  g_signal_connect_data(menu, "deactivate", G_CALLBACK(+[](GtkMenuShell* shell, gpointer data) {
                          g_idle_add(RunChosen, data);
                          g_idle_add(+[](gpointer w) -> gboolean {
                            gtk_widget_destroy(GTK_WIDGET(w));
                            return G_SOURCE_REMOVE;
                          }, shell);
                        }),
                        state, nullptr, GConnectFlags(0));
  GdkEvent* event = gtk_get_current_event();
  gtk_menu_popup_at_pointer(GTK_MENU(menu), event);
  if (event) gdk_event_free(event);
}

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

}  // namespace web
