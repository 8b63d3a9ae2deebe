#include "shell/uQelmApp.h"

#include <chrono>
#include <csignal>
#include <future>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "platform/net/InstanceChannel.h"
#include "platform/rtl/Strings.h"
#include "platform/rtl/System.h"
#include "platform/vcl/Forms.h"
#include "shell/uMainFrm.h"
#include "shell/uPageHostStart.h"

namespace {

// How long a start waits for a running one that is closing to let go of the folder.
constexpr int kHandOverWaitMs = 30000;
// How long the window may take to answer a hand-over.
constexpr int kHandOverAnswerMs = 10000;

}  // namespace

int QelmMain(int argc, char** argv) {
  // A file-size limit makes a write fail (and the user is told), not end the program.
  std::signal(SIGXFSZ, SIG_IGN);
  // One program per folder: each keeps the favourites and the history in memory and writes
  // them whole, so a second start hands its address to the one running and ends.
  std::string handed = argc > 1 && argv[1] ? argv[1] : "";
  std::unique_ptr<net::TInstanceChannel> channel;
  const auto claim = net::TInstanceChannel::Claim(net::TInstanceChannel::NameFor("Qelm", rtl::ProgramFolder()),
                                                  handed, kHandOverWaitMs, channel);
  if (claim == net::TInstanceChannel::TClaim::HandedOver) return 0;
  if (claim == net::TInstanceChannel::TClaim::Unavailable)
    std::fprintf(stderr, "Qelm: another start of this folder does not answer; this one runs on its own\n");
  // The page host's start-up is the longest part of opening the window: it is started first,
  // and runs alongside the shell's own toolkit and window from here on. An address on the
  // command line is the first tab's (a blank one opens the start page), and starts loading there.
  std::string firstAddress = argc > 1 && argv[1] ? argv[1] : "";
  if (rtl::Trim(firstAddress).empty()) firstAddress.clear();
  auto head = std::make_shared<TPageHostHeadStart>(
      TPageHostHeadStart::Start(rtl::ProgramFolder(), TMainThread::kFirstListenPort, firstAddress));
  // The shell draws with Cairo only; the pages' GL is the page host's.
  vcl::TApplication app(vcl::TBackendKind::GtkWithoutGL);
  app.Title = SHELL_CAPTION;
  TMainFrmOptions options;
  for (int i = 1; i < argc; ++i) options.Args.emplace_back(argv[i]);
  options.HeadStart = std::move(head);
  auto& frm = app.CreateForm<TMainFrm>(std::move(options));
  frm.FormCreate();
  if (channel) {
    const vcl::HWND wnd = frm.Handle();
    channel->Listen([wnd](const std::string& url) {
      auto block = std::make_unique<THandOverBlock>();
      block->URL = url;
      std::future<bool> taken = block->Taken.get_future();
      if (!vcl::PostMessage(wnd, WM_MSG_HANDOVER, 0, vcl::TBlock(std::move(block)))) return false;
      // A window busy for longer will still open it: the sender must not start a second one.
      if (taken.wait_for(std::chrono::milliseconds(kHandOverAnswerMs)) != std::future_status::ready) return true;
      try {
        return taken.get();
      } catch (const std::future_error&) {
        return false;  // the window went before it saw the address
      }
    });
  }
  // The window shows itself when the page host has logged in.
  app.ShowMainForm = false;
  app.Run();
  // A start from now on waits for this one's end (its files are written as the window goes).
  if (channel) channel->Refuse();
  return 0;
}
