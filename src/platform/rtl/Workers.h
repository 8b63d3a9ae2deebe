// Worker threads that must have ended before the process does: one still inside a library (the
// network library, a file being written) when main returns runs on while the process's statics
// are destroyed under it. The program's main ends them after its window loop.
#pragma once

#include <functional>

namespace rtl {

// Runs work on a thread of its own, counted until it returns.
void StartWorker(std::function<void()> work);

// True once EndWorkers has begun: a worker's long work (a transfer) stops at its next check.
bool WorkersEnding();

// Tells the workers to end (WorkersEnding) and waits until every one started has returned and
// its thread is joined. Work handed to StartWorker afterwards is dropped unrun.
void EndWorkers();

// How many workers have not yet returned.
int RunningWorkers();

}  // namespace rtl
