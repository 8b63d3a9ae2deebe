#include "platform/web/FindCalls.h"

#include <algorithm>
#include <deque>
#include <utility>

namespace web::detail {

namespace {

TFindSends g_Sends;

// One call: what it runs, to run it again once, and whoever answers first (the reply or the
// time-out) answers alone.
struct TFindCall {
  WebKitWebView* View;  // referenced while the call runs
  std::weak_ptr<int> Alive;
  TFindBody Body;
  std::string Text;
  int N = 0;
  std::function<void(int)> Done;
  int Tries = 0;
  guint Timeout = 0;
  bool Answered = false;
  bool WithLibrary = false;  // the run under way carries the library
  int Running = 0;           // engine calls not yet finished and the queue of a hidden view,
                             // each holding the call
};

// What one view's calls share: whether its page has the library, and the calls waiting for the
// view to come on screen. Lives as long as the view.
struct TViewFind {
  bool HasLibrary = false;
  std::deque<TFindCall*> Held;
};

void Run(TFindCall* call);
void Answer(TFindCall* call, int value);
void Release(TFindCall* call);

gboolean OnTimeout(gpointer data) {
  auto* call = static_cast<TFindCall*>(data);
  call->Timeout = 0;
  Answer(call, -1);
  // The engine's call still runs and finishes (or goes with the page): it releases the call.
  return G_SOURCE_REMOVE;
}

void StartCall(TFindCall* call) {
  call->Timeout = g_timeout_add(kFindCallTimeoutMs, OnTimeout, call);
  Run(call);
}

void OnViewMapped(GtkWidget*, gpointer data) {
  auto* state = static_cast<TViewFind*>(data);
  // In the order made: the page runs them one after another.
  std::deque<TFindCall*> held;
  held.swap(state->Held);
  for (TFindCall* call : held) {
    StartCall(call);
    Release(call);  // the queue's hold; the engine's call holds it now
  }
}

void OnViewDestroyed(GtkWidget*, gpointer data) {
  auto* state = static_cast<TViewFind*>(data);
  std::deque<TFindCall*> held;
  held.swap(state->Held);
  // The page goes: nobody is told, its owner is going too.
  for (TFindCall* call : held) {
    call->Answered = true;
    Release(call);
  }
}

void OnViewLoadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
  // A new document has a new world: its first call brings the library again.
  if (event == WEBKIT_LOAD_COMMITTED) static_cast<TViewFind*>(data)->HasLibrary = false;
}

void FreeViewFind(gpointer data) { delete static_cast<TViewFind*>(data); }

constexpr char kViewFindKey[] = "qelm-find-calls";

TViewFind& ViewFind(WebKitWebView* view) {
  auto* state = static_cast<TViewFind*>(g_object_get_data(G_OBJECT(view), kViewFindKey));
  if (state) return *state;
  state = new TViewFind;
  g_object_set_data_full(G_OBJECT(view), kViewFindKey, state, FreeViewFind);
  g_signal_connect(view, "map", G_CALLBACK(OnViewMapped), state);
  g_signal_connect(view, "destroy", G_CALLBACK(OnViewDestroyed), state);
  g_signal_connect(view, "load-changed", G_CALLBACK(OnViewLoadChanged), state);
  return *state;
}

GVariant* Arguments(const std::string& text, int n) {
  GVariantBuilder b;
  g_variant_builder_init(&b, G_VARIANT_TYPE("a{sv}"));
  // A GVariant string must be valid UTF-8.
  gchar* valid = g_utf8_make_valid(text.data(), static_cast<gssize>(text.size()));
  g_variant_builder_add(&b, "{sv}", "text", g_variant_new_string(valid));
  g_free(valid);
  g_variant_builder_add(&b, "{sv}", "n", g_variant_new_int32(n));
  return g_variant_builder_end(&b);
}

void Answer(TFindCall* call, int value) {
  if (call->Answered) return;
  call->Answered = true;
  if (call->Timeout) g_source_remove(std::exchange(call->Timeout, 0));
  if (!call->Alive.expired() && call->Done) call->Done(value);
}

void Release(TFindCall* call) {
  if (--call->Running > 0 || !call->Answered) return;
  g_object_unref(call->View);
  delete call;
}

void OnFinished(GObject* source, GAsyncResult* result, gpointer data) {
  auto* call = static_cast<TFindCall*>(data);
  GError* error = nullptr;
  JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), result, &error);
  const bool number = value && jsc_value_is_number(value);
  const int answer = number ? int(jsc_value_to_int32(value)) : -1;
  if (value) g_object_unref(value);
  if (error) g_error_free(error);
  if (!call->Answered && !call->Alive.expired()) {
    if (number && answer == kFindNoLibrary && !call->WithLibrary) {
      // A new document since the library went: this call brings it, and is no failure.
      ViewFind(call->View).HasLibrary = false;
      --call->Tries;
      Run(call);
    } else if (number) {
      Answer(call, std::max(0, answer));
    } else if (call->Tries < 2) {
      // A lost call is asked once more (with the library: a lost one may have taken it along);
      // a second loss is a failure, never a count of 0.
      ViewFind(call->View).HasLibrary = false;
      Run(call);
    } else {
      Answer(call, -1);
    }
  } else if (!call->Answered) {
    Answer(call, -1);
  }
  Release(call);
}

void Run(TFindCall* call) {
  ++call->Tries;
  ++call->Running;
  TViewFind& state = ViewFind(call->View);
  call->WithLibrary = !state.HasLibrary;
  // Calls run in the page in the order made: those after this one find the library there.
  state.HasLibrary = true;
  ++g_Sends.Calls;
  if (call->WithLibrary) ++g_Sends.Libraries;
  const std::string_view body = call->Body(call->WithLibrary);
  webkit_web_view_call_async_javascript_function(call->View, body.data(), static_cast<gssize>(body.size()),
                                                 Arguments(call->Text, call->N), kFindWorld, nullptr, nullptr,
                                                 OnFinished, call);
}

}  // namespace

void CallFind(WebKitWebView* view, const std::weak_ptr<int>& alive, TFindBody body, const std::string& text, int n,
              std::function<void(int)> done) {
  auto* call = new TFindCall{WEBKIT_WEB_VIEW(g_object_ref(view)), alive, body, text, n, std::move(done)};
  TViewFind& state = ViewFind(view);
  if (!gtk_widget_get_mapped(GTK_WIDGET(view))) {
    // A tab behind another: its page is searched when it comes on screen. The queue holds the
    // call meanwhile.
    ++call->Running;
    state.Held.push_back(call);
    return;
  }
  StartCall(call);
}

TFindSends FindSends() { return g_Sends; }

void TFindTicker::Start(WebKitWebView* view, const std::weak_ptr<int>& alive) {
  if (m_View == view && !m_Alive.expired()) return;
  Stop();
  m_View = view;
  m_Alive = alive;
  g_signal_connect(view, "map", G_CALLBACK(OnMap), this);
  g_signal_connect(view, "unmap", G_CALLBACK(OnUnmap), this);
  if (gtk_widget_get_mapped(GTK_WIDGET(view))) Resume();
}

void TFindTicker::Stop() {
  if (m_View) g_signal_handlers_disconnect_by_data(m_View, this);
  m_View = nullptr;
  Pause();
  if (m_Pending) *m_Pending = false;
  m_Pending.reset();
}

void TFindTicker::Resume() {
  if (!m_Source) m_Source = g_timeout_add(kFindTickMs, OnTick, this);
}

void TFindTicker::Pause() {
  if (m_Source) g_source_remove(std::exchange(m_Source, 0));
}

void TFindTicker::OnMap(GtkWidget*, gpointer data) { static_cast<TFindTicker*>(data)->Resume(); }

void TFindTicker::OnUnmap(GtkWidget*, gpointer data) {
  // Off screen there is no view to follow: the next tick comes once the page is shown again.
  static_cast<TFindTicker*>(data)->Pause();
}

gboolean TFindTicker::OnTick(gpointer data) {
  auto* self = static_cast<TFindTicker*>(data);
  if (self->m_Alive.expired()) {
    self->m_Source = 0;
    self->m_Pending.reset();
    return G_SOURCE_REMOVE;
  }
  if (self->m_Pending && *self->m_Pending) return G_SOURCE_CONTINUE;  // one tick at a time
  auto pending = std::make_shared<bool>(true);
  self->m_Pending = pending;
  CallFind(self->m_View, self->m_Alive, FindTickBody, {}, 0, [self, pending](int more) {
    if (!*pending) return;  // stopped meanwhile: self may be another search's
    *pending = false;
    if (more == 0) self->Stop();  // no search left to follow
  });
  return G_SOURCE_CONTINUE;
}

}  // namespace web::detail
