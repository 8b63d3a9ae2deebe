// The dialogs a page asks the engine for: the script dialogs (alert, confirm, prompt, leaving a
// page) and the login a server asks for. The engine's own are drawn inside the page, titled
// "JavaScript - <address>", and its login ignores Escape; ours are ordinary dialogs of this
// process, which PlaceDialogs puts over the shell's window, modal and holding the keyboard:
// Escape cancels and Return confirms. Each is answered when the user closes it, while the
// page's script waits; a page that goes away meanwhile closes its dialog unanswered.
#include <gtk/gtk.h>

#include <memory>
#include <string>

#include "platform/web/WebContext.h"

namespace web::detail {

namespace {

constexpr char kScriptDialogTitle[] = "来自网页的消息";
constexpr char kLoginTitle[] = "需要登录";

std::string Str(const char* s) { return s ? s : ""; }

GtkWidget* NewDialog(WebKitWebView* view, const char* title, bool withCancel, const char* okLabel) {
  GtkWidget* top = gtk_widget_get_toplevel(GTK_WIDGET(view));
  GtkWidget* dialog = gtk_dialog_new();
  gtk_window_set_title(GTK_WINDOW(dialog), title);
  if (GTK_IS_WINDOW(top)) gtk_window_set_transient_for(GTK_WINDOW(dialog), GTK_WINDOW(top));
  gtk_window_set_resizable(GTK_WINDOW(dialog), FALSE);
  // Wide enough for its title in a window manager's frame, however short the page's text.
  gtk_window_set_default_size(GTK_WINDOW(dialog), 380, -1);
  if (withCancel) gtk_dialog_add_button(GTK_DIALOG(dialog), "取消", GTK_RESPONSE_CANCEL);
  gtk_dialog_add_button(GTK_DIALOG(dialog), okLabel, GTK_RESPONSE_OK);
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);
  GtkWidget* box = gtk_dialog_get_content_area(GTK_DIALOG(dialog));
  gtk_container_set_border_width(GTK_CONTAINER(box), 12);
  gtk_box_set_spacing(GTK_BOX(box), 8);
  return dialog;
}

GtkWidget* AddLabel(GtkWidget* dialog, const std::string& text) {
  GtkWidget* label = gtk_label_new(text.c_str());
  gtk_label_set_line_wrap(GTK_LABEL(label), TRUE);
  gtk_label_set_max_width_chars(GTK_LABEL(label), 60);
  gtk_label_set_selectable(GTK_LABEL(label), FALSE);
  gtk_label_set_xalign(GTK_LABEL(label), 0);
  gtk_box_pack_start(GTK_BOX(gtk_dialog_get_content_area(GTK_DIALOG(dialog))), label, FALSE, FALSE, 0);
  return label;
}

GtkWidget* AddEntry(GtkWidget* dialog, const std::string& text, bool visible) {
  GtkWidget* entry = gtk_entry_new();
  gtk_entry_set_text(GTK_ENTRY(entry), text.c_str());
  gtk_entry_set_visibility(GTK_ENTRY(entry), visible);
  gtk_entry_set_activates_default(GTK_ENTRY(entry), TRUE);  // Return confirms
  gtk_entry_set_width_chars(GTK_ENTRY(entry), 32);
  gtk_box_pack_start(GTK_BOX(gtk_dialog_get_content_area(GTK_DIALOG(dialog))), entry, FALSE, FALSE, 0);
  return entry;
}

void CancelOnDestroy(GtkDialog* dialog) { gtk_dialog_response(dialog, GTK_RESPONSE_CANCEL); }

// The page's view destroyed (its tab closed) cancels its dialog: nobody is left to answer.
void CancelWithView(WebKitWebView* view, GtkWidget* dialog) {
  g_signal_connect_object(view, "destroy", G_CALLBACK(CancelOnDestroy), dialog, G_CONNECT_SWAPPED);
}

// ---- script dialogs

std::weak_ptr<TDialogWatch> WatchOf(gpointer data) {
  return data ? std::weak_ptr<TDialogWatch>(*static_cast<TDialogWatchRef*>(data)) : std::weak_ptr<TDialogWatch>();
}

struct TScriptDialog {
  WebKitScriptDialog* Request;
  GtkWidget* Entry = nullptr;
  std::weak_ptr<TDialogWatch> Watch;
};

void OnScriptResponse(GtkDialog* dialog, gint response, TScriptDialog* d) {
  const bool ok = response == GTK_RESPONSE_OK;
  switch (webkit_script_dialog_get_dialog_type(d->Request)) {
    case WEBKIT_SCRIPT_DIALOG_CONFIRM:
    case WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM:
      webkit_script_dialog_confirm_set_confirmed(d->Request, ok);
      break;
    case WEBKIT_SCRIPT_DIALOG_PROMPT:
      // Cancelled, the page's prompt() answers null.
      if (ok) webkit_script_dialog_prompt_set_text(d->Request, gtk_entry_get_text(GTK_ENTRY(d->Entry)));
      break;
    default:
      break;
  }
  const bool leaving = webkit_script_dialog_get_dialog_type(d->Request) == WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM;
  webkit_script_dialog_close(d->Request);
  webkit_script_dialog_unref(d->Request);
  std::weak_ptr<TDialogWatch> watch = d->Watch;
  delete d;
  gtk_widget_destroy(GTK_WIDGET(dialog));
  if (TDialogWatchRef w = watch.lock(); w && leaving && w->LeaveAnswered) w->LeaveAnswered(ok);
}

// ---- the login

struct TLogin {
  WebKitAuthenticationRequest* Request;
  GtkWidget* Dialog;
  GtkWidget* User;
  GtkWidget* Password;
  std::weak_ptr<TDialogWatch> Watch;
};

void LoginClosed(const std::weak_ptr<TDialogWatch>& watch) {
  if (TDialogWatchRef w = watch.lock(); w && w->LoginClosed) w->LoginClosed();
}

void OnLoginResponse(GtkDialog* dialog, gint response, TLogin* d) {
  // Answered once: a cancelled request ("cancelled" below) is not answered again.
  g_signal_handlers_disconnect_by_data(d->Request, d);
  if (response == GTK_RESPONSE_OK) {
    WebKitCredential* credential =
        webkit_credential_new(gtk_entry_get_text(GTK_ENTRY(d->User)), gtk_entry_get_text(GTK_ENTRY(d->Password)),
                              WEBKIT_CREDENTIAL_PERSISTENCE_FOR_SESSION);
    webkit_authentication_request_authenticate(d->Request, credential);
    webkit_credential_free(credential);
  } else {
    // Going on without a name shows what the server says to that, as a browser does; the
    // engine's cancel would leave the address box on a page that never came.
    webkit_authentication_request_authenticate(d->Request, nullptr);
  }
  g_object_unref(d->Request);
  std::weak_ptr<TDialogWatch> watch = d->Watch;
  delete d;
  gtk_widget_destroy(GTK_WIDGET(dialog));
  LoginClosed(watch);
}

// The engine gave the request up (the page went away): the dialog goes, unanswered.
void OnLoginCancelled(WebKitAuthenticationRequest* request, TLogin* d) {
  g_signal_handlers_disconnect_by_data(d->Dialog, d);
  g_signal_handlers_disconnect_by_data(request, d);
  gtk_widget_destroy(d->Dialog);
  g_object_unref(d->Request);
  std::weak_ptr<TDialogWatch> watch = d->Watch;
  delete d;
  LoginClosed(watch);
}

}  // namespace

gboolean OnScriptDialog(WebKitWebView* view, WebKitScriptDialog* request, gpointer watch) {
  const WebKitScriptDialogType type = webkit_script_dialog_get_dialog_type(request);
  const bool leaving = type == WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM;
  GtkWidget* dialog = NewDialog(view, kScriptDialogTitle, type != WEBKIT_SCRIPT_DIALOG_ALERT, leaving ? "离开" : "确定");
  // A page's leaving question holds no text of the page's own.
  AddLabel(dialog, leaving ? std::string("确定要离开此页吗？您输入的内容可能不会保存。")
                           : Str(webkit_script_dialog_get_message(request)));
  auto* d = new TScriptDialog{webkit_script_dialog_ref(request), nullptr, WatchOf(watch)};
  if (type == WEBKIT_SCRIPT_DIALOG_PROMPT)
    d->Entry = AddEntry(dialog, Str(webkit_script_dialog_prompt_get_default_text(request)), true);
  g_signal_connect(dialog, "response", G_CALLBACK(OnScriptResponse), d);
  CancelWithView(view, dialog);
  gtk_widget_show_all(dialog);
  if (TDialogWatchRef w = d->Watch.lock(); w && leaving && w->LeaveAsked) w->LeaveAsked();
  return TRUE;
}

gboolean OnAuthenticate(WebKitWebView* view, WebKitAuthenticationRequest* request, gpointer watch) {
  // A proxy's login, or a scheme that takes no name and password, stays the engine's.
  const WebKitAuthenticationScheme scheme = webkit_authentication_request_get_scheme(request);
  if (scheme == WEBKIT_AUTHENTICATION_SCHEME_CLIENT_CERTIFICATE_REQUESTED ||
      scheme == WEBKIT_AUTHENTICATION_SCHEME_CLIENT_CERTIFICATE_PIN_REQUESTED ||
      scheme == WEBKIT_AUTHENTICATION_SCHEME_SERVER_TRUST_EVALUATION_REQUESTED)
    return FALSE;
  GtkWidget* dialog = NewDialog(view, kLoginTitle, true, "登录");
  const std::string host = Str(webkit_authentication_request_get_host(request));
  const std::string realm = Str(webkit_authentication_request_get_realm(request));
  std::string text = (webkit_authentication_request_is_for_proxy(request) ? "代理服务器 " : "服务器 ") + host +
                     " 要求输入用户名和密码。";
  if (!realm.empty()) text += "\n该服务器说：" + realm;
  if (webkit_authentication_request_is_retry(request)) text += "\n用户名或密码不正确，请重新输入。";
  AddLabel(dialog, text);
  AddLabel(dialog, "用户名：");
  std::string user;
  if (WebKitCredential* proposed = webkit_authentication_request_get_proposed_credential(request)) {
    user = Str(webkit_credential_get_username(proposed));
    webkit_credential_free(proposed);
  }
  GtkWidget* userEntry = AddEntry(dialog, user, true);
  AddLabel(dialog, "密码：");
  GtkWidget* password = AddEntry(dialog, "", false);
  auto* d = new TLogin{WEBKIT_AUTHENTICATION_REQUEST(g_object_ref(request)), dialog, userEntry, password, WatchOf(watch)};
  g_signal_connect(dialog, "response", G_CALLBACK(OnLoginResponse), d);
  g_signal_connect(request, "cancelled", G_CALLBACK(OnLoginCancelled), d);
  CancelWithView(view, dialog);
  gtk_widget_show_all(dialog);
  gtk_widget_grab_focus(user.empty() ? userEntry : password);
  if (TDialogWatchRef w = d->Watch.lock(); w && w->LoginShown) w->LoginShown();
  return TRUE;
}

}  // namespace web::detail
