// A diagnostic trace of the shell's events for outside observers (benchmarks, tests): when the
// environment variable QELM_TRACE names a file, every event appends one line
//   <tick ms> <event> <id> [text]
// to it, the tick being GetTickCount64 (the monotonic clock). Unset, a call costs one atomic load.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace rtl {

// True when events are written somewhere.
bool TraceOn();

// Appends one event line; line breaks in text become blanks so a line stays one event.
void Trace(std::string_view event, int64_t id, std::string_view text = {});

// One step of a path measured across both programs (a tab switch from the click to the engine's
// frame): the event with "us=<monotonic microseconds>" as its text, the clock being the same in
// every process of the machine. Off, it costs what Trace costs.
void TraceStep(std::string_view event, int64_t id);

// Re-reads QELM_TRACE (it is read once, at the first event); tests also point the trace
// straight at a file, an empty path turning it off.
void ReloadTraceSetting();
void SetTraceFile(std::string_view path);

// The line Trace writes, without writing it.
std::string FormatTraceLine(uint64_t tick, std::string_view event, int64_t id, std::string_view text);

}  // namespace rtl
