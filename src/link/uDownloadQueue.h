// The job queue of both programs' download workers: the window thread appends copies of a
// job's header and text (AddQueue), the worker takes the whole chain at once (TakeAll) and runs
// it unlocked, waiting between passes for 50 ms or until a job or the end arrives (Wait).
// QueueCS guards First and Last only.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "link/uIPCDefine.h"

// One queued job: a copy of the header and of the job text.
struct TDownloadBuffer {
  TOutPacketed pOutpacket;
  std::string Buffer;
  int32_t BufferLen = 0;
  TDownloadBuffer* Next = nullptr;
};
using PDownloadBuffer = TDownloadBuffer*;

class TDownloadQueue {
 public:
  TDownloadQueue() = default;
  ~TDownloadQueue() { FreeQueue(); }
  TDownloadQueue(const TDownloadQueue&) = delete;
  TDownloadQueue& operator=(const TDownloadQueue&) = delete;

  // Any thread: copies header and iDatalen bytes of pData, appends them and wakes the worker.
  void AddQueue(const TOutPacketed& pOutPacket, const void* pData, int32_t iDatalen);
  // The worker: every queued job in order, the queue left empty.
  PDownloadBuffer TakeAll();
  // The worker: returns after ms, or sooner when a job is queued or Terminate was called.
  void Wait(std::chrono::milliseconds ms);
  // The worker's loop: pass(), then Wait(50 ms), until Terminate.
  void Run(const std::function<void()>& pass);
  // Marks the end and wakes the worker.
  void Terminate();
  bool Terminated() const { return FTerminated.load(); }
  // Frees every queued job.
  void FreeQueue();

 private:
  std::mutex QueueCS;
  std::condition_variable FWake;
  PDownloadBuffer First = nullptr;
  PDownloadBuffer Last = nullptr;
  std::atomic<bool> FTerminated{false};
};
