#include "platform/web/FindCalls.h"

#include <algorithm>
#include <utility>

#include "platform/web/FindScript.h"

namespace web::detail {

namespace {

// One call: what it runs, to run it again once, and whoever answers first (the reply or the
// time-out) answers alone.
struct TFindCall {
  WebKitWebView* View;  // referenced while the call runs
  std::weak_ptr<int> Alive;
  std::string_view Body;
  std::string Text;
  int N = 0;
  std::function<void(int)> Done;
  int Tries = 0;
  guint Timeout = 0;
  bool Answered = false;
  int Running = 0;  // engine calls not yet finished, each holding the call
};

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

void Run(TFindCall* call);

void OnFinished(GObject* source, GAsyncResult* result, gpointer data) {
  auto* call = static_cast<TFindCall*>(data);
  GError* error = nullptr;
  JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), result, &error);
  const bool number = value && jsc_value_is_number(value);
  const int total = number ? std::max(0, int(jsc_value_to_int32(value))) : -1;
  if (value) g_object_unref(value);
  if (error) g_error_free(error);
  if (!call->Answered) {
    // A lost call is asked once more; a second loss is a failure, never a count of 0.
    if (number) Answer(call, total);
    else if (call->Tries < 2 && !call->Alive.expired()) Run(call);
    else Answer(call, -1);
  }
  Release(call);
}

gboolean OnTimeout(gpointer data) {
  auto* call = static_cast<TFindCall*>(data);
  call->Timeout = 0;
  Answer(call, -1);
  // The engine's call still runs and finishes (or goes with the page): it releases the call.
  return G_SOURCE_REMOVE;
}

void Run(TFindCall* call) {
  ++call->Tries;
  ++call->Running;
  webkit_web_view_call_async_javascript_function(call->View, call->Body.data(), static_cast<gssize>(call->Body.size()),
                                                 Arguments(call->Text, call->N), kFindWorld, nullptr, nullptr,
                                                 OnFinished, call);
}

}  // namespace

void CallFind(WebKitWebView* view, const std::weak_ptr<int>& alive, std::string_view body, const std::string& text,
              int n, std::function<void(int)> done) {
  auto* call = new TFindCall{WEBKIT_WEB_VIEW(g_object_ref(view)), alive, body, text, n, std::move(done)};
  call->Timeout = g_timeout_add(kFindCallTimeoutMs, OnTimeout, call);
  Run(call);
}

void TFindTicker::Start(WebKitWebView* view, const std::weak_ptr<int>& alive) {
  if (m_Source && m_View == view) return;
  Stop();
  m_View = view;
  m_Alive = alive;
  m_Source = g_timeout_add(kFindTickMs, OnTick, this);
}

void TFindTicker::Stop() {
  if (m_Source) g_source_remove(std::exchange(m_Source, 0));
  if (m_Pending) *m_Pending = false;
  m_Pending.reset();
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
  CallFind(self->m_View, self->m_Alive, FindTickBody(), {}, 0, [self, pending](int more) {
    if (!*pending) return;  // stopped meanwhile: self may be another search's
    *pending = false;
    if (more == 0) self->Stop();  // no search left to follow
  });
  return G_SOURCE_CONTINUE;
}

}  // namespace web::detail
