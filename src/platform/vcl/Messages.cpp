#include "platform/vcl/Messages.h"

#include <condition_variable>
#include <cstdio>
#include <deque>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

namespace vcl {
namespace {
using detail::TQueueHooks;

// A sender on another thread waits on this until the window thread has run the handler or the
// message was dropped.
struct TReply {
  std::mutex Lock;
  std::condition_variable Done;
  bool Finished = false;
  LRESULT Result = 0;

  void Finish(LRESULT r) {
    std::lock_guard<std::mutex> g(Lock);
    if (Finished) return;
    Finished = true;
    Result = r;
    Done.notify_all();
  }
};

struct TQueued {
  HWND Wnd = 0;
  TMessage Msg;
  TBlock Block;
  std::shared_ptr<TReply> Reply;

  TQueued() = default;
  TQueued(TQueued&&) = default;
  TQueued& operator=(TQueued&&) = default;
  // A message dropped unhandled still releases its sender.
  ~TQueued() {
    if (Reply) Reply->Finish(0);
  }
};

class TQueue {
 public:
  HWND Register(TMessageTarget* t) {
    std::lock_guard<std::mutex> g(lock_);
    HWND h = next_++;
    targets_[h] = t;
    return h;
  }

  void Unregister(HWND h) {
    std::vector<TQueued> dropped;  // freed outside the lock: a block's deleter may do anything
    {
      std::lock_guard<std::mutex> g(lock_);
      targets_.erase(h);
      for (auto it = queue_.begin(); it != queue_.end();) {
        if (it->Wnd == h) {
          dropped.push_back(std::move(*it));
          it = queue_.erase(it);
        } else {
          ++it;
        }
      }
    }
  }

  bool Known(HWND h) {
    std::lock_guard<std::mutex> g(lock_);
    return targets_.count(h) != 0;
  }

  bool Post(TQueued item) {
    std::lock_guard<std::mutex> g(lock_);
    if (!open_ || targets_.count(item.Wnd) == 0) return false;  // item (and block) freed here
    queue_.push_back(std::move(item));
    // Woken under the lock: Close waits for it, so the application (the hooks' context) and its
    // backend cannot end while a posting thread is still inside them.
    if (hooks_.RequestDispatch) hooks_.RequestDispatch(hooks_.Ctx);
    return true;
  }

  bool HasQueued(HWND h, UINT first, UINT last) {
    std::lock_guard<std::mutex> g(lock_);
    for (auto& q : queue_)
      if (q.Wnd == h && q.Msg.Msg >= first && q.Msg.Msg <= last) return true;
    return false;
  }

  LRESULT DispatchNow(HWND h, TMessage& msg) {
    TMessageTarget* t = nullptr;
    {
      std::lock_guard<std::mutex> g(lock_);
      auto it = targets_.find(h);
      if (it == targets_.end()) return 0;
      t = it->second;
    }
    t->Dispatch(msg);
    return msg.Result;
  }

  void Open(const TQueueHooks& hooks) {
    std::lock_guard<std::mutex> g(lock_);
    hooks_ = hooks;
    open_ = true;
    windowThread_ = std::this_thread::get_id();
  }

  void Close() {
    std::deque<TQueued> dropped;
    {
      std::lock_guard<std::mutex> g(lock_);
      open_ = false;
      hooks_ = {};
      dropped.swap(queue_);
      windowThread_ = std::thread::id();
    }
  }

  bool IsOpen() {
    std::lock_guard<std::mutex> g(lock_);
    return open_;
  }

  bool OnWindowThread() {
    std::lock_guard<std::mutex> g(lock_);
    return windowThread_ == std::this_thread::get_id();
  }

  int DispatchPosted() {
    size_t budget;
    {
      std::lock_guard<std::mutex> g(lock_);
      budget = queue_.size();
    }
    int n = 0;
    // Only what was queued when we began: a handler that posts to itself waits for the next turn.
    while (budget-- > 0) {
      TQueued item;
      TMessageTarget* target = nullptr;
      TQueueHooks hooks;
      {
        std::lock_guard<std::mutex> g(lock_);
        if (queue_.empty()) break;
        item = std::move(queue_.front());
        queue_.pop_front();
        auto it = targets_.find(item.Wnd);
        if (it != targets_.end()) target = it->second;
        hooks = hooks_;
      }
      ++n;
      if (!target) continue;  // the window died: the item's destructor frees the block
      item.Msg.Block = item.Block ? &item.Block : nullptr;
      if (hooks.PreDispatch && hooks.PreDispatch(hooks.Ctx, item.Wnd, item.Msg)) {
        if (item.Reply) item.Reply->Finish(item.Msg.Result);
        continue;
      }
      target->Dispatch(item.Msg);
      if (item.Reply) item.Reply->Finish(item.Msg.Result);
    }
    return n;
  }

 private:
  std::mutex lock_;
  std::unordered_map<HWND, TMessageTarget*> targets_;
  std::deque<TQueued> queue_;
  HWND next_ = 0x10000;  // handles are never reused within a process
  bool open_ = false;
  TQueueHooks hooks_;
  std::thread::id windowThread_;
};

// Never destroyed: worker threads may still post while the process ends.
TQueue& Queue() {
  static TQueue* q = new TQueue;
  return *q;
}

}  // namespace

bool PostMessage(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  TQueued item;
  item.Wnd = wnd;
  item.Msg.Msg = msg;
  item.Msg.WParam = wParam;
  item.Msg.LParam = lParam;
  return Queue().Post(std::move(item));
}

bool PostMessage(HWND wnd, UINT msg, WPARAM wParam, TBlock block) {
  TQueued item;
  item.Wnd = wnd;
  item.Msg.Msg = msg;
  item.Msg.WParam = wParam;
  item.Msg.LParam = reinterpret_cast<LPARAM>(block.Get());
  item.Block = std::move(block);
  return Queue().Post(std::move(item));
}

LRESULT SendMessage(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  TQueue& q = Queue();
  if (q.OnWindowThread()) {
    TMessage m;
    m.Msg = msg;
    m.WParam = wParam;
    m.LParam = lParam;
    return q.DispatchNow(wnd, m);
  }
  auto reply = std::make_shared<TReply>();
  TQueued item;
  item.Wnd = wnd;
  item.Msg.Msg = msg;
  item.Msg.WParam = wParam;
  item.Msg.LParam = lParam;
  item.Reply = reply;
  if (!q.Post(std::move(item))) return 0;
  std::unique_lock<std::mutex> g(reply->Lock);
  reply->Done.wait(g, [&] { return reply->Finished; });
  return reply->Result;
}

bool HasQueuedMessage(HWND wnd, UINT first, UINT last) { return Queue().HasQueued(wnd, first, last); }

bool IsWindow(HWND wnd) { return wnd != 0 && Queue().Known(wnd); }

void InvalidateWindow(HWND wnd) {
  if (!HasQueuedMessage(wnd, CM_INVALIDATE, CM_INVALIDATE)) PostMessage(wnd, CM_INVALIDATE);
}

namespace detail {
HWND RegisterTarget(TMessageTarget* target) { return Queue().Register(target); }
void UnregisterTarget(HWND wnd) { Queue().Unregister(wnd); }
void OpenQueue(const TQueueHooks& hooks) { Queue().Open(hooks); }
void CloseQueue() { Queue().Close(); }
bool IsWindowThread() { return Queue().OnWindowThread(); }
int DispatchPosted() { return Queue().DispatchPosted(); }
}  // namespace detail

}  // namespace vcl
