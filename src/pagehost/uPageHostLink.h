// The page host's link as its windows see it: the event senders the frames call (each queues
// an event for the link thread) and the end-of-link flag the host form's close timer reads.
// The link thread's own end of it (uMainThread) implements this; tests record the calls.
#pragma once

#include <cstdint>
#include <string>

namespace pagehost {

class IPageHostLink {
 public:
  virtual ~IPageHostLink() = default;

  // The link may carry events: it has not been told to stop and its builder exists.
  virtual bool Usable() const = 0;
  // The link thread has seen the stop (m_bFree): the process may end.
  virtual bool Freed() const = 0;

  virtual void IPC_NewURL(const std::string& URL) = 0;
  virtual void IPC_URLTitle(int32_t TabID, const std::string& Title, const std::string& URL) = 0;
  virtual void IPC_URLStatusBar(int32_t TabID, const std::string& StatusBar) = 0;
  virtual void IPC_StartURL(int32_t TabID) = 0;
  virtual void IPC_URLAddress(int32_t TabID, const std::string& Address) = 0;
  virtual void IPC_ToolBarBack(int32_t TabID, bool Back) = 0;
  virtual void IPC_ToolBarForward(int32_t TabID, bool Forward) = 0;
  virtual void IPC_StartNewURL(int32_t TabID, const std::string& URL) = 0;
  virtual void IPC_MostTop() = 0;
  virtual void IPC_DownloadComplete(int32_t TabID) = 0;
  // The answer to the shell's IPC_AskClose for TabID (0: the window).
  virtual void IPC_CloseAnswer(int32_t TabID, bool close) = 0;
  virtual void IPC_KillAD(int32_t TabID, const std::string& ADURL) = 0;
  // Asks the shell to tell the user that something failed (IPC_PROMPT_...).
  virtual void IPC_Prompt(int32_t TabID, int32_t Kind) = 0;
};

}  // namespace pagehost
