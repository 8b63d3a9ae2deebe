#include "pagehost/uSkiffMain.h"

#include <cstdio>

#include "pagehost/uFrameDownloads.h"
#include "pagehost/uMainThread.h"
#include "pagehost/uSkiffIPC.h"
#include "pagehost/uWebFrames.h"
#include "platform/os/PrivateFiles.h"
#include "platform/rtl/Workers.h"
#include "platform/vcl/Forms.h"
#include "platform/web/Toolkit.h"

namespace pagehost {

namespace {

class TMainThreadLink : public IPageHostLink {
 public:
  TMainThreadLink(TMainFrm& form, const std::string& session, int32_t port)
      : m_Thread(std::make_unique<pagehost::TMainThread>(form)) {
    pagehost::g_MainThread = m_Thread.get();
    // A failed connect stops the link; the close timer then ends the process.
    m_Thread->StartIPC(session, port);
  }
  ~TMainThreadLink() override {
    pagehost::g_MainThread = nullptr;
    m_Thread.reset();  // stops the link thread and waits for it
  }

  bool Usable() const override { return m_Thread->LinkUsable(); }
  bool Freed() const override { return m_Thread->m_bFree; }

  void IPC_NewURL(const std::string& URL) override { Control().IPC_NewURL(URL); }
  void IPC_URLTitle(int32_t TabID, const std::string& Title, const std::string& URL) override {
    Control().IPC_URLTitle(TabID, Title, URL);
  }
  void IPC_URLStatusBar(int32_t TabID, const std::string& StatusBar) override {
    Control().IPC_URLStatusBar(TabID, StatusBar);
  }
  void IPC_StartURL(int32_t TabID) override { Control().IPC_StartURL(TabID); }
  void IPC_URLAddress(int32_t TabID, const std::string& Address) override {
    Control().IPC_URLAddress(TabID, Address);
  }
  void IPC_ToolBarBack(int32_t TabID, bool Back) override { Control().IPC_ToolBarBack(TabID, Back); }
  void IPC_ToolBarForward(int32_t TabID, bool Forward) override { Control().IPC_ToolBarForward(TabID, Forward); }
  void IPC_StartNewURL(int32_t TabID, const std::string& URL) override { Control().IPC_StartNewURL(TabID, URL); }
  void IPC_MostTop() override { Control().IPC_MostTop(); }
  void IPC_DownloadComplete(int32_t TabID) override { Control().IPC_DownloadComplete(TabID); }
  void IPC_CloseAnswer(int32_t TabID, bool close) override { Control().IPC_CloseAnswer(TabID, close); }
  void IPC_KillAD(int32_t TabID, const std::string& ADURL) override { Control().IPC_KillAD(TabID, ADURL); }
  void IPC_Prompt(int32_t TabID, int32_t Kind) override { Control().IPC_Prompt(TabID, Kind); }

 private:
  // Callers check Usable() first, so the builder exists.
  pagehost::TIPCControl& Control() { return *m_Thread->m_IPCControl; }

  std::unique_ptr<pagehost::TMainThread> m_Thread;
};

}  // namespace

std::unique_ptr<IPageHostLink> StartMainThreadLink(TMainFrm& form, const std::string& session, int32_t port) {
  return std::make_unique<TMainThreadLink>(form, session, port);
}

int SkiffMain(int argc, char** argv) {
  std::string session;
  int32_t port = 0;
  // Nothing is made, not even a connection to the display, without a session and a port.
  if (!pagehost::ReadLinkArguments(argc, argv, session, port)) {
    std::fprintf(stderr, "Skiff: started without a session or a port; ending\n");
    return 1;
  }
  const std::string firstAddress = pagehost::ReadFirstAddress();
  std::unique_ptr<IFrameFactory> factory = CreateWebFrameFactory();
  int result = 0;
  {
    // With GL: the engine asks GTK for a GL context before it composites pages with the GPU,
    // and renders every page without acceleration when it gets none.
    vcl::TApplication app(vcl::TBackendKind::Gtk);
    app.ShowMainForm = false;
    TPageHostEnv env;
    env.Session = session;
    env.Port = port;
    env.Factory = factory.get();
    env.StartLink = StartMainThreadLink;
    TMainFrm& form = app.CreateForm<TMainFrm>(std::move(env));
    if (form.FormCreate()) {
      // The link logs in on its own thread meanwhile; the engine's processes start alongside,
      // with the first tab's page, when the shell said which, on its way.
      web::PrewarmEngine(firstAddress);
      // A page host before this one may have ended in the middle of a download.
      ShowInterruptedDownloads(factory->Desktop());
      app.Run();
      web::AbandonDownloads();  // nothing of a transfer under way stays on disk
      // What the desktop made on the host form (the frames' menu, whose skin component refers
      // to the form) goes before the form does; the factory itself outlives the application.
      factory->Desktop().HostClosing();
    } else {
      result = 1;
    }
  }
  // Downloads are the engine's transfers, in its own processes, and the link's threads were
  // joined with the form: nothing of ours runs on a worker now. Any work handed to StartWorker
  // would end here, before the process does.
  rtl::EndWorkers();
  // The files handed to viewers during the run (page sources) go with it.
  os::RemovePrivateTempFolder();
  return result;
}

}  // namespace pagehost
