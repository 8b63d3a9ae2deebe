// Where the toolkit keeps its settings when the desktop has no session bus.
#pragma once

namespace rtl {

// True when a session bus can be reached: the environment names one, or the runtime folder
// holds its socket.
bool HasSessionBus();

// The desktop's settings store writes only through the session bus and warns on stderr for every
// change it cannot write (a file dialog's sort order, its last folder). Without a bus the toolkit
// keeps its settings in memory for the run; a store the user chose stays. Set in the environment,
// so the page host and the engine's processes do the same. Call before the toolkit starts.
void KeepToolkitSettingsWithoutBus();

}  // namespace rtl
