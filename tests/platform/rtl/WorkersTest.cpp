// Worker threads end before the process does: the end waits for each, and tells a long one to
// stop at its next check.
#include "platform/rtl/Workers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

// Once per process (the end is for good); ctest runs each test in a process of its own.
TEST(Workers, TheEndTellsEveryWorkerToStopAndWaitsUntilEachHasReturned) {
  std::atomic<bool> longOneReturned{false}, shortOneReturned{false}, lateOneRan{false};
  std::atomic<bool> longOneRunning{false};
  rtl::StartWorker([&] {
    longOneRunning = true;
    // A transfer: runs until told to end, then still has a moment of work to finish.
    while (!rtl::WorkersEnding()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    longOneReturned = true;
  });
  rtl::StartWorker([&] { shortOneReturned = true; });
  while (!longOneRunning) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_FALSE(rtl::WorkersEnding());
  EXPECT_GE(rtl::RunningWorkers(), 1);

  rtl::EndWorkers();
  EXPECT_TRUE(rtl::WorkersEnding());
  EXPECT_TRUE(longOneReturned) << "the end came back while a worker still ran";
  EXPECT_TRUE(shortOneReturned);
  EXPECT_EQ(rtl::RunningWorkers(), 0);

  // After the end nothing starts.
  rtl::StartWorker([&] { lateOneRan = true; });
  EXPECT_EQ(rtl::RunningWorkers(), 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_FALSE(lateOneRan);
}
