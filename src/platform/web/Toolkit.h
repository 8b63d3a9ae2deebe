// Start-up of the toolkit the page host's windows and pages run on, and the folders of the one
// web context all pages share.
#pragma once

#include <cstdint>
#include <string>

namespace web {

// Initialises the toolkit on the X11 backend only (XEmbed needs X window ids). Call once, before
// any window or page exists; a second call does nothing. False when no X display can be opened.
bool InitToolkit(int& argc, char**& argv);
bool InitToolkit();  // the same without program arguments
bool ToolkitReady();

// Makes the shared web context and starts the engine's network process and one web process
// (a hidden page), without waiting for them: the first page then loads in processes that are
// already running. Call once the toolkit is ready; a second call does nothing.
// Without an address the hidden page is blank, and goes once the first page has committed its
// load. With one, the hidden page starts loading it and becomes the first page made: if that
// page is sent to the same address its load is already under way. Nothing is requested before
// a page is sent there; a first page sent elsewhere drops it.
void PrewarmEngine(const std::string& firstAddress = {});

// The most memory one page's web process may take, in MiB: a quarter of the machine's memory,
// within these bounds. A page past it has its process ended (the view reports
// TTermination::ExceededMemory). Fixed when the first page is created; Set before then (0: the
// machine's again) gives another bound, for tests, and answers false once it is too late.
inline constexpr uint32_t kMinWebProcessMemoryMB = 1024;
inline constexpr uint32_t kMaxWebProcessMemoryMB = 4096;
uint32_t WebProcessMemoryLimitMB();
bool SetWebProcessMemoryLimitMB(uint32_t mb);

// Where the shared web context keeps cookies, local storage and its cache: "WebData" and
// "WebCache" in the program folder. Fixed when the first page is created.
std::string WebDataFolder();
std::string WebCacheFolder();

}  // namespace web
