/*
 * Drives the toolkit's application from the default GLib main context while giving its forms and
 * widgets peers with no native side. Posted work, timers and paint flushes each become a one-shot
 * GLib source that calls into vcl::Application when one exists. The timer and flush source ids are
 * kept, so a new timer replaces the pending one, a flush is never queued twice, and both are
 * removed on destruction. Screen queries answer fixed values.
 */
#include "platform/web/MainLoopBackend.h"

#include <glib.h>

#include <algorithm>
#include <atomic>

#include "platform/vcl/Forms.h"

namespace web {
namespace {

// Native sides of windows that are never shown.
struct TNullFormPeer : vcl::TFormPeer {
  void SetBounds(const vcl::TRect&) override {}
  void SetVisible(bool) override {}
  void Invalidate(const vcl::TRect&) override {}
  void SetTitle(const std::string&) override {}
  void SetKeepAbove(bool) override {}
  void SetTransientFor(vcl::TFormPeer*) override {}
  void SetMinSize(int, int) override {}
  void Minimize() override {}
  void Present() override {}
};
struct TNullPeer : vcl::TWidgetPeer {
  void SetBounds(const vcl::TRect&) override {}
  void SetVisible(bool) override {}
  void Invalidate(const vcl::TRect&) override {}
};
struct TNullEditPeer : vcl::TEditPeer {
  void SetBounds(const vcl::TRect&) override {}
  void SetVisible(bool) override {}
  void Invalidate(const vcl::TRect&) override {}
  void SyncFromModel() override {}
};
struct TNullSocketPeer : vcl::TSocketPeer {
  void SetBounds(const vcl::TRect&) override {}
  void SetVisible(bool) override {}
  void Invalidate(const vcl::TRect&) override {}
  std::uint32_t Id() override { return 0; }
};

class TMainLoopBackend : public vcl::TBackend {
 public:
  // Both of these sources carry this as their data, so they are removed here; otherwise GLib could
  // call OnTimers or OnFlush with a destroyed backend.
  ~TMainLoopBackend() override {
    if (timerSource_) g_source_remove(timerSource_);
    if (flushSource_) g_source_remove(flushSource_);
    // A dispatch request still queued finds no application and does nothing.
  }

  const char* Name() const override { return "main-loop"; }

  std::unique_ptr<vcl::TFormPeer> CreateFormPeer(vcl::TForm&) override {
    return std::make_unique<TNullFormPeer>();
  }
  std::unique_ptr<vcl::TWidgetPeer> CreateHostPeer(vcl::TWinControl&, vcl::TWidgetPeer&) override {
    return std::make_unique<TNullPeer>();
  }
  std::unique_ptr<vcl::TEditPeer> CreateEditPeer(vcl::TEdit&, vcl::TWidgetPeer&) override {
    return std::make_unique<TNullEditPeer>();
  }
  std::unique_ptr<vcl::TSocketPeer> CreateSocketPeer(vcl::TEmbedSocket&, vcl::TWidgetPeer&) override {
    return std::make_unique<TNullSocketPeer>();
  }

  // g_get_monotonic_time counts microseconds, so 2,500,000 becomes 2500 ms.
  std::uint64_t Now() override { return std::uint64_t(g_get_monotonic_time() / 1000); }

  void RequestDispatch() override {
    // Any thread. One request in flight at a time; the dispatch takes all that is queued.
    if (dispatchPending_.exchange(true)) return;
    // exchange returns the old value: the first caller sees false and adds the source, and later
    // callers return until OnDispatch clears the flag. G_PRIORITY_DEFAULT lets the dispatch run
    // among normal events rather than after them.
    g_idle_add_full(G_PRIORITY_DEFAULT, &TMainLoopBackend::OnDispatch, nullptr, nullptr);
  }

  void ScheduleTimers(std::uint64_t due) override {
    if (timerSource_) {
      g_source_remove(timerSource_);
      timerSource_ = 0;
    }
    if (due == ~std::uint64_t(0)) return;
    std::uint64_t now = Now();
    // A due time of 1500 at a now of 1200 waits 300 ms, while one already passed waits 0 and fires
    // on the next iteration. The clamp keeps a far deadline within guint.
    guint wait = due > now ? guint(std::min<std::uint64_t>(due - now, G_MAXUINT)) : 0;
    timerSource_ = g_timeout_add(wait, &TMainLoopBackend::OnTimers, this);
  }

  void RequestFlush() override {
    if (flushSource_) return;
    flushSource_ = g_idle_add(&TMainLoopBackend::OnFlush, this);
  }

  void Iterate(bool mayBlock) override { g_main_context_iteration(nullptr, mayBlock ? TRUE : FALSE); }
  void Wake() override { g_main_context_wakeup(nullptr); }

  vcl::TRect WorkArea() override { return {0, 0, 1024, 768}; }
  vcl::TPoint CursorPos() override { return {}; }
  bool LeftButtonDown() override { return false; }

 private:
  static gboolean OnDispatch(gpointer) {
    // The flag is cleared before dispatching, so a request posted during DispatchPosted adds a
    // fresh source instead of being dropped.
    dispatchPending_ = false;
    if (vcl::Application) vcl::Application->DispatchPosted();
    return G_SOURCE_REMOVE;
  }
  static gboolean OnTimers(gpointer self) {
    // The id is zeroed first, so a ScheduleTimers call made from inside FireTimers does not remove
    // the source that is running and ends by returning G_SOURCE_REMOVE.
    static_cast<TMainLoopBackend*>(self)->timerSource_ = 0;
    // FireTimers schedules the next tick itself.
    if (vcl::Application) vcl::Application->FireTimers();
    return G_SOURCE_REMOVE;
  }
  static gboolean OnFlush(gpointer self) {
    static_cast<TMainLoopBackend*>(self)->flushSource_ = 0;
    if (vcl::Application) vcl::Application->FlushPaints();
    return G_SOURCE_REMOVE;
  }

  // The flag is static because OnDispatch gets no instance, and atomic because RequestDispatch may
  // run on any thread.
  static inline std::atomic<bool> dispatchPending_{false};
  guint timerSource_ = 0;
  guint flushSource_ = 0;
};

}  // namespace

std::unique_ptr<vcl::TBackend> CreateMainLoopBackend() { return std::make_unique<TMainLoopBackend>(); }

}  // namespace web
