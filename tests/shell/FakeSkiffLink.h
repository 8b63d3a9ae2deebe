// A recording double of the page-host link: every command the main window queues becomes one
// line of text, in order, so a test asserts the sequence the page host would receive.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "shell/uShellLink.h"

// Records each call as text: most commands append one line to a log the test owns, while close
// requests and spawn details go to fields of their own.
class TFakeSkiffLink : public ISkiffLink {
 public:
  // Holds only a reference, so the vector passed in must outlive this object.
  explicit TFakeSkiffLink(std::vector<std::string>& log) : m_Log(log) {}

  // A fixed port; asking for it leaves no line in the log.
  int32_t ListenPort() override { return 4242; }
  void IPC_OpenURL(int32_t TabID, std::string_view sURL, int32_t BrHandle) override {
    Add("OpenURL " + std::to_string(TabID) + " " + std::string(sURL) + (BrHandle ? " sheet" : " no-sheet"));
  }
  void IPC_Start(int32_t TabID, int32_t BrHandle) override {
    Add("Start " + std::to_string(TabID) + (BrHandle ? " sheet" : " no-sheet"));
  }
  void IPC_Move(int32_t TabID, int32_t X, int32_t Y, int32_t Width, int32_t Height) override {
    Add("Move " + std::to_string(TabID) + " " + std::to_string(X) + " " + std::to_string(Y) + " " +
        std::to_string(Width) + " " + std::to_string(Height));
  }
  void IPC_Close(int32_t TabID) override { Add("Close " + std::to_string(TabID)); }
  void IPC_CloseBr(int32_t TabID) override { Add("CloseBr " + std::to_string(TabID)); }
  // Kept apart from the commands' order: a page host answers at once for pages that ask nothing.
  void IPC_AskClose(int32_t TabID) override {
    // Appended before the callback runs, so a callback that reads AskedClose already sees this
    // TabID.
    AskedClose.push_back(TabID);
    if (OnAskClose) OnAskClose(TabID);
  }
  std::vector<int32_t> AskedClose;
  // When empty, a close request is only recorded and nothing answers it.
  std::function<void(int32_t TabID)> OnAskClose;
  void IPC_ShowHide(int32_t ShowTabID, int32_t HideTabID) override {
    Add("ShowHide " + std::to_string(ShowTabID) + " " + std::to_string(HideTabID));
  }
  void IPC_Show2Hide(int32_t ShowTabID, int32_t HideTabID) override {
    Add("Show2Hide " + std::to_string(ShowTabID) + " " + std::to_string(HideTabID));
  }
  void IPC_Back(int32_t TabID) override { Add("Back " + std::to_string(TabID)); }
  void IPC_Forward(int32_t TabID) override { Add("Forward " + std::to_string(TabID)); }
  void IPC_Stop(int32_t TabID) override { Add("Stop " + std::to_string(TabID)); }
  void IPC_Ref(int32_t TabID) override { Add("Ref " + std::to_string(TabID)); }
  void IPC_Pause(int32_t TabID) override { Add("Pause " + std::to_string(TabID)); }
  void IPC_ReLoadSkin() override { Add("ReLoadSkin"); }
  void IPC_SaveWeb(int32_t TabID) override { Add("SaveWeb " + std::to_string(TabID)); }
  void IPC_ShowSource(int32_t TabID) override { Add("ShowSource " + std::to_string(TabID)); }
  void IPC_Find(int32_t TabID) override { Add("Find " + std::to_string(TabID)); }
  void IPC_Config(int32_t NewPage, bool IsSound, bool IsKillAD) override {
    // std::to_string turns the flags into digits: Config(2, true, false) logs "Config 2 1 0".
    Add("Config " + std::to_string(NewPage) + " " + std::to_string(IsSound) + " " + std::to_string(IsKillAD));
  }
  void Self_StartNet() override { Add("StartNet"); }
  void Self_CreateProc(std::string_view Path, std::string_view ExeName, std::string_view Session,
                       int32_t Port) override {
    // Session and Path go into parallel vectors, one element per call, so the logged line stays
    // short and a test reads them by index.
    Sessions.emplace_back(Session);
    Paths.emplace_back(Path);
    Add("CreateProc " + std::string(ExeName) + " " + std::to_string(Port));
  }

  std::vector<std::string> Sessions;
  std::vector<std::string> Paths;

 private:
  // Each line is appended once per call, so the log keeps the exact call order.
  void Add(std::string line) { m_Log.push_back(std::move(line)); }
  std::vector<std::string>& m_Log;
};
