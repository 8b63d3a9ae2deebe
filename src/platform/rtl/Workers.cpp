/*
 * Every started thread is kept in one list under a mutex so that EndWorkers can join them all.
 * StartWorker first joins the records already marked Done, then appends a record whose thread sets
 * Done when its work returns. EndWorkers sets Ending under the same lock before swapping the list
 * out, so no later start can slip in after the join begins.
 */
#include "platform/rtl/Workers.h"

#include <atomic>
#include <list>
#include <mutex>
#include <thread>

namespace rtl {

namespace {

struct TWorker {
  std::thread Thread;
  std::atomic<bool> Done{false};
};

struct TWorkers {
  std::mutex Lock;
  std::list<TWorker> Running;
  std::atomic<bool> Ending{false};
};

TWorkers& Workers() {
  // Never destroyed: a worker may ask WorkersEnding while statics go.
  static TWorkers* w = new TWorkers;
  return *w;
}

// Joins the workers that have returned. Under the lock.
void JoinFinished(std::list<TWorker>& running) {
  for (auto it = running.begin(); it != running.end();) {
    if (it->Done) {
      it->Thread.join();
      it = running.erase(it);
    } else {
      ++it;
    }
  }
}

}  // namespace

void StartWorker(std::function<void()> work) {
  TWorkers& w = Workers();
  std::lock_guard<std::mutex> lock(w.Lock);
  if (w.Ending) return;
  JoinFinished(w.Running);
  TWorker& worker = w.Running.emplace_back();
  // The thread refers to its own list record, and std::list keeps that address fixed while other
  // records are added or erased.
  worker.Thread = std::thread([&worker, work = std::move(work)] {
    work();
    worker.Done = true;
  });
}

bool WorkersEnding() { return Workers().Ending; }

void EndWorkers() {
  TWorkers& w = Workers();
  std::list<TWorker> running;
  {
    std::lock_guard<std::mutex> lock(w.Lock);
    w.Ending = true;
    running.swap(w.Running);
  }
  for (TWorker& worker : running) worker.Thread.join();
}

int RunningWorkers() {
  TWorkers& w = Workers();
  std::lock_guard<std::mutex> lock(w.Lock);
  int n = 0;
  for (const TWorker& worker : w.Running) n += worker.Done ? 0 : 1;
  return n;
}

}  // namespace rtl
