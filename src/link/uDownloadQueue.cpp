/*
 * Passes jobs from any thread to one worker: AddQueue links a copy at the tail under QueueCS,
 * TakeAll detaches the whole chain, and Run alternates the caller's pass with a wait that a new
 * job or Terminate cuts short.
 */
#include "link/uDownloadQueue.h"

void TDownloadQueue::AddQueue(const TOutPacketed& pOutPacket, const void* pData, int32_t iDatalen) {
  auto job = std::make_unique<TDownloadBuffer>();
  job->pOutpacket = pOutPacket;
  if (pData && iDatalen > 0) job->Buffer.assign(static_cast<const char*>(pData), size_t(iDatalen));
  job->BufferLen = int32_t(job->Buffer.size());
  {
    std::lock_guard<std::mutex> lock(QueueCS);
    // From here the list owns the node; TakeAll hands it to the caller and FreeQueue deletes it.
    PDownloadBuffer p = job.release();
    if (!First)
      First = p;
    else
      Last->Next = p;
    Last = p;
  }
  FWake.notify_all();
}

PDownloadBuffer TDownloadQueue::TakeAll() {
  std::lock_guard<std::mutex> lock(QueueCS);
  PDownloadBuffer chain = First;
  First = Last = nullptr;
  return chain;
}

void TDownloadQueue::Wait(std::chrono::milliseconds ms) {
  std::unique_lock<std::mutex> lock(QueueCS);
  // The predicate returns at once when a job was queued before the wait began.
  FWake.wait_for(lock, ms, [this] { return FTerminated || First; });
}

void TDownloadQueue::Run(const std::function<void()>& pass) {
  while (!Terminated()) {
    pass();
    Wait(std::chrono::milliseconds(50));
  }
}

void TDownloadQueue::Terminate() {
  {
    std::lock_guard<std::mutex> lock(QueueCS);
    // Set under the lock so Wait cannot test the flag and then sleep past this notify.
    FTerminated = true;
  }
  FWake.notify_all();
}

void TDownloadQueue::FreeQueue() {
  std::lock_guard<std::mutex> lock(QueueCS);
  while (First) {
    PDownloadBuffer next = First->Next;
    delete First;
    First = next;
  }
  Last = nullptr;
}
