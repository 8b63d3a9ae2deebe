#include "pagehost/uSkiffMain.h"

#include <cstdio>
#include <cstdlib>

#include "pagehost/uWebFrames.h"
#include "platform/rtl/Strings.h"
#include "platform/vcl/Forms.h"
#include "platform/web/MainLoopBackend.h"
#include "platform/web/Toolkit.h"

bool ParseSkiffArgs(int argc, char** argv, TSkiffArgs& out) {
  out = TSkiffArgs{};
  const char* session = std::getenv(SKIFF_SESSION_ENV);
  if (session) out.Session = session;
  unsetenv(SKIFF_SESSION_ENV);
  if (argc >= 2 && argv[1]) {
    int32_t port = 0;
    if (rtl::TryStrToInt(rtl::Trim(argv[1]), port) && port > 0 && port <= 65535) out.Port = port;
  }
  return !rtl::Trim(out.Session).empty() && out.Port != 0;
}

TLinkStarter& SkiffLinkStarter() {
  static TLinkStarter starter;
  return starter;
}

int SkiffMain(int argc, char** argv) {
  TSkiffArgs args;
  // Nothing is made, not even the toolkit, without a session and a port.
  if (!ParseSkiffArgs(argc, argv, args)) {
    std::fprintf(stderr, "Skiff: started without a session or a port; ending\n");
    return 1;
  }
  if (!web::InitToolkit(argc, argv)) {
    std::fprintf(stderr, "Skiff: no X display\n");
    return 1;
  }
  std::unique_ptr<IFrameFactory> factory = CreateWebFrameFactory();
  int result = 0;
  {
    vcl::TApplication app(web::CreateMainLoopBackend());
    app.ShowMainForm = false;
    TPageHostEnv env;
    env.Session = args.Session;
    env.Port = args.Port;
    env.Factory = factory.get();
    env.StartLink = SkiffLinkStarter();
    TMainFrm& form = app.CreateForm<TMainFrm>(std::move(env));
    if (form.FormCreate())
      app.Run();
    else
      result = 1;
  }
  return result;
}
