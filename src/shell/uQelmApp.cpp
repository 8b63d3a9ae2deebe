#include "shell/uQelmApp.h"

#include <string>
#include <vector>

#include "platform/vcl/Forms.h"
#include "shell/uMainFrm.h"

int QelmMain(int argc, char** argv) {
  // The shell draws with Cairo only; the pages' GL is the page host's.
  vcl::TApplication app(vcl::TBackendKind::GtkWithoutGL);
  app.Title = SHELL_CAPTION;
  TMainFrmOptions options;
  for (int i = 1; i < argc; ++i) options.Args.emplace_back(argv[i]);
  auto& frm = app.CreateForm<TMainFrm>(std::move(options));
  frm.FormCreate();
  // The window shows itself when the page host has logged in.
  app.ShowMainForm = false;
  app.Run();
  return 0;
}
