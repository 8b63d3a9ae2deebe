/*
 * Builds and drives the non-modal GTK window for one download, along with the text helpers it
 * shares with the status bar. The constructor lays out the heading, folder, bar, amount and speed
 * labels and a lone "取消" button, and styles them with a CSS provider built from the user's font.
 * It gives the window a shared_ptr to its TImpl, so the buttons and the destroy handler always
 * have a live target. Progress feeds TSpeedMeter and refreshes the labels; Ended is honoured once
 * and swaps the buttons for the ending's set. Closing the window nulls TImpl::window, which every
 * later call checks first.
 */
#include "platform/web/DownloadWindow.h"

#include <gio/gio.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <cstdio>

#include "platform/rtl/System.h"
#include "platform/rtl/Trace.h"
#include "platform/web/WebContext.h"

namespace web {

namespace {

// Picks the unit by 1024 steps: 1536 bytes gives "1.5 KB", 3 GiB gives "3.00 GB"; only bytes are
// shown without decimals.
std::string Megabytes(uint64_t bytes) {
  char text[48];
  if (bytes < 1024)
    std::snprintf(text, sizeof text, "%d 字节", int(bytes));  // a small file shows what it holds
  else if (bytes < 1024 * 1024)
    std::snprintf(text, sizeof text, "%.1f KB", double(bytes) / 1024.0);
  else if (bytes < uint64_t(1024) * 1024 * 1024)
    std::snprintf(text, sizeof text, "%.1f MB", double(bytes) / 1048576.0);
  else
    std::snprintf(text, sizeof text, "%.2f GB", double(bytes) / 1073741824.0);
  return text;
}

// Escapes &, < and > in the file name so it can sit inside the heading's <b> markup without
// breaking it.
std::string Markup(const std::string& text) {
  gchar* escaped = g_markup_escape_text(text.c_str(), -1);
  std::string out = escaped;
  g_free(escaped);
  return out;
}

// Open download windows, for the cascade: each new one a step below and right of the last.
int g_OpenWindows = 0;

}  // namespace

// The clamp keeps the result at 100 or below when received overshoots; the cast truncates, so 299
// of 300 bytes shows 99, and 1.5 MB of 300 MB shows 0.
int DownloadPercent(uint64_t received, uint64_t total) {
  if (total == 0) return 0;
  // In two steps: received * 100 overflows past 184 PB, and the fraction is the bar's.
  return int(double(std::min(received, total)) / double(total) * 100.0);
}

// A total of 0 means no known size, so no percent or " / " part is added.
std::string DownloadAmountText(uint64_t received, uint64_t total) {
  if (total == 0) return Megabytes(received);
  return Megabytes(received) + " / " + Megabytes(total) + " (" + std::to_string(DownloadPercent(received, total)) + "%)";
}

// Below 1 MiB/s the KB figure is truncated: 1023 bytes per second shows "0 KB/秒".
std::string DownloadSpeedText(uint64_t bytesPerSecond) {
  char text[48];
  if (bytesPerSecond < 1024 * 1024)
    std::snprintf(text, sizeof text, "%d KB/秒", int(bytesPerSecond / 1024));
  else
    std::snprintf(text, sizeof text, "%.1f MB/秒", double(bytesPerSecond) / 1048576.0);
  return text;
}

// m_Samples is a ring of 8; m_Count grows to 8 and then stays, so slots 0 to m_Count-1 are always
// the filled ones.
void TSpeedMeter::Add(uint64_t tickMs, uint64_t bytes) {
  // The rate over the samples of the last few seconds, the oldest against the newest.
  m_Samples[m_Next] = {tickMs, bytes};
  m_Next = (m_Next + 1) % std::size(m_Samples);
  if (m_Count < std::size(m_Samples)) ++m_Count;
  const TSample* oldest = nullptr;
  for (size_t i = 0; i < m_Count; ++i) {
    const TSample& s = m_Samples[i];
    // The unsigned difference wraps to a huge value for a tick later than tickMs, so such a sample
    // is never chosen; the new sample itself always qualifies, with a difference of 0.
    if (tickMs - s.tick <= 5000 && (!oldest || s.tick < oldest->tick)) oldest = &s;
  }
  // With only the new sample in the window the tick test fails and the previous rate stays.
  // Example: 0 bytes at 1000 ms, 2,000,000 at 3000 ms gives 1,000,000 bytes per second.
  if (oldest && tickMs > oldest->tick && bytes >= oldest->bytes)
    m_Rate = (bytes - oldest->bytes) * 1000 / (tickMs - oldest->tick);
}

// Kept alive both by the holder's m_Impl and by the copy the toolkit window carries, so callbacks
// outlive the holder.
struct TDownloadWindow::TImpl {
  GtkWidget* window = nullptr;
  GtkWidget *heading = nullptr, *folder = nullptr, *bar = nullptr, *amount = nullptr, *speed = nullptr,
            *buttons = nullptr;
  std::string path;
  std::function<void()> cancel;
  TSpeedMeter meter;
  // Tick of the last speed text; starting at 0, the first Progress updates the speed at once.
  uint64_t lastSample = 0;
  uint64_t received = 0, total = 0;
  // Whether any Progress arrived; Ended shows "已收到 …" only then.
  bool progressed = false;
  // Set by the first Ended; from then on Progress and Ended do nothing.
  bool ended = false;

  GtkWidget* Button(const char* caption, GCallback clicked) {
    GtkWidget* b = gtk_button_new_with_label(caption);
    gtk_widget_set_size_request(b, 88, -1);
    g_signal_connect(b, "clicked", clicked, this);
    // pack_end puts each new button left of the ones before it, so Ended adds them in reverse of
    // their on-screen order.
    gtk_box_pack_end(GTK_BOX(buttons), b, FALSE, FALSE, 0);
    gtk_widget_show(b);
    return b;
  }
  void ClearButtons() {
    // Destroying removes children from the container, so the loop walks a copy of the list.
    GList* children = gtk_container_get_children(GTK_CONTAINER(buttons));
    for (GList* l = children; l; l = l->next) gtk_widget_destroy(GTK_WIDGET(l->data));
    g_list_free(children);
  }
  void SetTitle(const std::string& title) {
    gtk_window_set_title(GTK_WINDOW(window), title.c_str());
    rtl::Trace("host-download-window", 0, title + " " + path);
  }

  static void OnCancel(GtkButton*, TImpl* self) {
    // Moved out and cleared before the call: a second press, or anything the callback reaches that
    // clears cancel, cannot run it twice.
    auto cancel = std::move(self->cancel);
    self->cancel = nullptr;
    if (cancel) cancel();
  }
  static void OnOpen(GtkButton*, TImpl* self) { self->Launch(self->path); }
  static void OnOpenFolder(GtkButton*, TImpl* self) {
    gchar* folder = g_path_get_dirname(self->path.c_str());
    self->Launch(folder);
    g_free(folder);
  }
  static void OnClose(GtkButton*, TImpl* self) { gtk_widget_destroy(self->window); }
  // Nulling window tells Progress, Ended, Title and the destructor that the window is gone; the
  // count lets the next window reuse this cascade step.
  static void OnDestroy(GtkWidget*, TImpl* self) {
    self->window = nullptr;
    --g_OpenWindows;
  }

  // The desktop's default application for the file (or the file manager for the folder).
  void Launch(const std::string& file) {
    GFile* f = g_file_new_for_path(file.c_str());
    gchar* uri = g_file_get_uri(f);
    GError* error = nullptr;
    if (!g_app_info_launch_default_for_uri(uri, nullptr, &error)) {
      // The error shows in the speed line, where the ending's text was.
      if (window) gtk_label_set_text(GTK_LABEL(speed), ("无法打开：" + std::string(error ? error->message : "")).c_str());
      g_clear_error(&error);
    }
    g_free(uri);
    g_object_unref(f);
  }
};

TDownloadWindow::TDownloadWindow(const std::string& path, const TDownloadWindowLook& look,
                                 std::function<void()> cancel)
    : m_Impl(std::make_shared<TImpl>()) {
  TImpl& w = *m_Impl;
  w.path = path;
  w.cancel = std::move(cancel);
  detail::PlaceDialogs();
  w.window = gtk_dialog_new();
  GtkWindow* window = GTK_WINDOW(w.window);
  // Passes the count of windows already open as this one's place in the cascade, then counts this
  // one.
  detail::MarkModeless(window, g_OpenWindows++);
  gtk_window_set_resizable(window, FALSE);
  gtk_container_set_border_width(GTK_CONTAINER(w.window), 6);

  // The user's font on everything in the window.
  GtkCssProvider* css = gtk_css_provider_new();
  // For the defaults this yields: * { font-family: "微软雅黑"; font-size: 9pt; }.
  const std::string rule = "* { font-family: \"" + look.FontName + "\"; font-size: " + std::to_string(look.FontSize) +
                           "pt; }";
  gtk_css_provider_load_from_data(css, rule.c_str(), -1, nullptr);

  GtkWidget* area = gtk_dialog_get_content_area(GTK_DIALOG(w.window));
  gtk_box_set_spacing(GTK_BOX(area), 8);
  gchar* base = g_path_get_basename(path.c_str());
  gchar* folder = g_path_get_dirname(path.c_str());
  w.heading = gtk_label_new(nullptr);
  gtk_label_set_markup(GTK_LABEL(w.heading), ("<b>" + Markup(base) + "</b>").c_str());
  w.folder = gtk_label_new(("保存到：" + std::string(folder)).c_str());
  w.amount = gtk_label_new("正在连接…");
  w.speed = gtk_label_new("");
  for (GtkWidget* label : {w.heading, w.folder, w.amount, w.speed}) {
    gtk_label_set_xalign(GTK_LABEL(label), 0.0f);
    // Middle ellipsis keeps both the start and the end of a long path or name visible within the
    // fixed 46-character width.
    gtk_label_set_ellipsize(GTK_LABEL(label), PANGO_ELLIPSIZE_MIDDLE);
    gtk_label_set_max_width_chars(GTK_LABEL(label), 46);
    gtk_label_set_width_chars(GTK_LABEL(label), 46);
  }
  gtk_label_set_selectable(GTK_LABEL(w.folder), TRUE);
  g_free(base);
  g_free(folder);
  w.bar = gtk_progress_bar_new();
  w.buttons = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 6);
  gtk_box_pack_start(GTK_BOX(area), w.heading, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(area), w.folder, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(area), w.bar, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(area), w.amount, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(area), w.speed, FALSE, FALSE, 0);
  gtk_box_pack_end(GTK_BOX(area), w.buttons, FALSE, FALSE, 4);
  w.Button("取消", G_CALLBACK(TImpl::OnCancel));
  gtk_widget_show_all(area);

  // The style reaches every widget made so far, and the buttons made later pick it up below.
  std::function<void(GtkWidget*)> apply = [&](GtkWidget* widget) {
    gtk_style_context_add_provider(gtk_widget_get_style_context(widget), GTK_STYLE_PROVIDER(css),
                                   GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    if (GTK_IS_CONTAINER(widget)) {
      GList* children = gtk_container_get_children(GTK_CONTAINER(widget));
      for (GList* l = children; l; l = l->next) apply(GTK_WIDGET(l->data));
      g_list_free(children);
    }
  };
  apply(w.window);
  // The window takes over the provider's reference and releases it when it goes; Ended finds the
  // provider again under this key.
  g_object_set_data_full(G_OBJECT(w.window), "qelm-download-css", css, g_object_unref);

  // The window keeps its part alive for its buttons, also once the holder has gone.
  g_object_set_data_full(G_OBJECT(w.window), "qelm-download-window", new std::shared_ptr<TImpl>(m_Impl),
                         +[](gpointer p) { delete static_cast<std::shared_ptr<TImpl>*>(p); });
  // Closing the window (its frame's button, Escape) while the transfer runs leaves it running.
  g_signal_connect(w.window, "destroy", G_CALLBACK(TImpl::OnDestroy), m_Impl.get());
  // Every response, including Escape, destroys the window; OnDestroy then does the bookkeeping.
  g_signal_connect(w.window, "response", G_CALLBACK(+[](GtkDialog* d, gint, gpointer) {
                     gtk_widget_destroy(GTK_WIDGET(d));
                   }),
                   nullptr);
  w.SetTitle("正在下载");
  gtk_widget_show(w.window);
}

TDownloadWindow::~TDownloadWindow() {
  // An ended transfer's window stays with the user (it holds its part itself); one whose holder
  // went before the end has nothing more to show.
  if (m_Impl->window && !m_Impl->ended) gtk_widget_destroy(m_Impl->window);
}

void TDownloadWindow::Progress(uint64_t received, uint64_t total) {
  TImpl& w = *m_Impl;
  // A closed or ended window ignores late progress from the engine.
  if (!w.window || w.ended) return;
  const uint64_t now = rtl::GetTickCount64();
  w.received = received;
  w.total = total;
  w.progressed = true;
  w.meter.Add(now, received);
  gtk_label_set_text(GTK_LABEL(w.amount), DownloadAmountText(received, total).c_str());
  if (total > 0)
    gtk_progress_bar_set_fraction(GTK_PROGRESS_BAR(w.bar), double(std::min(received, total)) / double(total));
  else
    gtk_progress_bar_pulse(GTK_PROGRESS_BAR(w.bar));
  // The speed changes its text at most twice a second: readable, not flickering.
  if (now - w.lastSample >= 500) {
    w.lastSample = now;
    gtk_label_set_text(GTK_LABEL(w.speed), ("速度：" + DownloadSpeedText(w.meter.BytesPerSecond())).c_str());
  }
}

void TDownloadWindow::Ended(TDownloadEnd end, const std::string& reason) {
  TImpl& w = *m_Impl;
  if (w.ended) return;
  // Set even when the window is already closed, so cancel is dropped and nothing later can run it.
  w.ended = true;
  w.cancel = nullptr;
  if (!w.window) return;
  w.ClearButtons();
  // The amount line tells what the transfer left, never "正在连接…" of its beginning.
  std::string amount;
  // With a known total the larger figure is shown: 299 MB received of 300 MB reads "300.0 MB",
  // since the file was saved whole or as received.
  if (end == TDownloadEnd::Finished || end == TDownloadEnd::Unconfirmed)
    amount = Megabytes(w.total > 0 ? std::max(w.received, w.total) : w.received);
  else if (w.progressed && w.received > 0 && end != TDownloadEnd::Interrupted)
    amount = "已收到 " + Megabytes(w.received) + "，没有保存";
  gtk_label_set_text(GTK_LABEL(w.amount), amount.c_str());
  // The ending's line is read whole: wrapped, never cut in the middle.
  gtk_label_set_ellipsize(GTK_LABEL(w.speed), PANGO_ELLIPSIZE_NONE);
  gtk_label_set_line_wrap(GTK_LABEL(w.speed), TRUE);
  switch (end) {
    case TDownloadEnd::Finished:
    case TDownloadEnd::Unconfirmed:
      if (end == TDownloadEnd::Finished) {
        w.SetTitle("下载完成");
        gtk_label_set_text(GTK_LABEL(w.speed), "下载完成");
      } else {
        // Saved, but neither the engine nor we can tell it from a body cut short.
        w.SetTitle("下载结束");
        gtk_label_set_text(GTK_LABEL(w.speed),
                           ("下载结束，无法确认文件是否完整" + (reason.empty() ? std::string() : "（" + reason + "）"))
                               .c_str());
      }
      gtk_progress_bar_set_fraction(GTK_PROGRESS_BAR(w.bar), 1.0);
      // Added in this order, they appear as 打开, 打开文件夹, 关闭 from left to right, with 打开 focused.
      w.Button("关闭", G_CALLBACK(TImpl::OnClose));
      w.Button("打开文件夹", G_CALLBACK(TImpl::OnOpenFolder));
      gtk_widget_grab_focus(w.Button("打开", G_CALLBACK(TImpl::OnOpen)));
      break;
    case TDownloadEnd::Cancelled:
      w.SetTitle("已取消下载");
      gtk_label_set_text(GTK_LABEL(w.speed), "已取消下载，没有保存文件");
      gtk_widget_grab_focus(w.Button("关闭", G_CALLBACK(TImpl::OnClose)));
      break;
    case TDownloadEnd::Failed:
      w.SetTitle("下载失败");
      gtk_label_set_text(GTK_LABEL(w.speed), ("下载失败：" + reason).c_str());
      gtk_widget_grab_focus(w.Button("关闭", G_CALLBACK(TImpl::OnClose)));
      break;
    case TDownloadEnd::Interrupted:
      w.SetTitle("下载中断");
      gtk_label_set_text(GTK_LABEL(w.speed), ("下载中断：" + reason).c_str());
      gtk_widget_grab_focus(w.Button("关闭", G_CALLBACK(TImpl::OnClose)));
      break;
  }
  // The new buttons take the user's font as the first ones did.
  if (auto* css = static_cast<GtkStyleProvider*>(g_object_get_data(G_OBJECT(w.window), "qelm-download-css"))) {
    GList* children = gtk_container_get_children(GTK_CONTAINER(w.buttons));
    for (GList* l = children; l; l = l->next) {
      gtk_style_context_add_provider(gtk_widget_get_style_context(GTK_WIDGET(l->data)), css,
                                     GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
      // A button's provider does not style its label child, so the label gets the provider as
      // well.
      if (GtkWidget* label = gtk_bin_get_child(GTK_BIN(l->data)))
        gtk_style_context_add_provider(gtk_widget_get_style_context(label), css, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    }
    g_list_free(children);
  }
}

std::string TDownloadWindow::Title() const {
  // Empty once OnDestroy has nulled the window.
  return m_Impl->window ? gtk_window_get_title(GTK_WINDOW(m_Impl->window)) : std::string();
}

}  // namespace web
