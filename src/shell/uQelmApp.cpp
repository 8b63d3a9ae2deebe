#include "shell/uQelmApp.h"

#include <memory>
#include <string>
#include <vector>

#include "platform/rtl/Strings.h"
#include "platform/rtl/System.h"
#include "platform/vcl/Forms.h"
#include "shell/uMainFrm.h"
#include "shell/uPageHostStart.h"

int QelmMain(int argc, char** argv) {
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
  // The window shows itself when the page host has logged in.
  app.ShowMainForm = false;
  app.Run();
  return 0;
}
