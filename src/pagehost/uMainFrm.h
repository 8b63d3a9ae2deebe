// The page host's host form TMainFrm: never shown. It owns the process-wide state of Skiff (the
// session and port it was started with, the User.ini settings, the page area and the settings
// of the login, the start-page entries) and the tab registry from the shell's TabID to that
// tab's frames, handles every command the link thread posts to it, and ends the process once
// the link has ended.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/uHash.h"
#include "core/uList.h"
#include "link/uEndpoints.h"
#include "pagehost/uFrameFactory.h"
#include "pagehost/uIPCWindow.h"
#include "pagehost/uPageHostLink.h"
#include "pagehost/uPageHostTypes.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"

namespace pagehost {

class TMainFrm;

// What the host form is started with.
struct TPageHostEnv {
  std::string Session;  // from the environment (SKIFF_SESSION), never from the command line
  int32_t Port = 0;     // the shell's listening port, the command line's one argument
  // The folder User.ini, Start/ and Skin/ are read from; empty: the program folder.
  std::string ProgramFolder;
  IFrameFactory* Factory = nullptr;  // not owned; outlives the form
  // Creates the link thread and starts it (connect, log in). Null: no link at all.
  std::function<std::unique_ptr<IPageHostLink>(TMainFrm& form, const std::string& session,
                                               int32_t port)>
      StartLink;
  bool LoadSkin = true;  // create and load g_SkinControl
};

class TMainFrm : public vcl::TForm, public pagehost::IHostForm {
 public:
  explicit TMainFrm(TPageHostEnv env);
  ~TMainFrm() override;  // FormDestroy

  // Start-up: false (and nothing made) when the session is blank or the port is not 1..65535;
  // the caller then ends the process.
  bool FormCreate();

  // ---- settings --------------------------------------------------------------------------
  void LoadConfig();
  void LoadStart();
  void AddStart(PStartRecord record);
  PStartRecord FindStart(int32_t iID);
  std::string ProgramFolder() const;
  std::string SkinFolder() const;  // Skin/<m_SkinPath> in the program folder
  // A remote endpoint as LoadConfig read it from User.ini [ENDPOINTS] ("scheme://host[:port]").
  const std::string& Endpoint(TEndpoint e) const { return m_Endpoints[static_cast<int>(e)]; }

  // ---- page area and login settings (the page-area lock) -----------------------------------
  // The link thread writes them before it posts the message that uses them; the window
  // thread reads them as one unit: m_iX, m_iY, m_iW, m_iH and the settings of the login.
  pagehost::TPageAreaValues Area() const { return m_IPCLink.PageArea().Read(); }
  TConfig Config() const;

  // ---- what the link thread posts (pagehost::IHostForm; any thread) --------------------------
  void PostMessage(uint32_t Msg, uintptr_t wParam, intptr_t lParam) override;
  void PostOpenURLBlock(uint32_t Msg, std::unique_ptr<TOpenURLBlock> block) override;
  void PostStartBlock(uint32_t Msg, std::unique_ptr<TStartBlock> block) override;
  void PostShowHideBlock(uint32_t Msg, std::unique_ptr<TShowHideBlock> block) override;
  pagehost::TPageArea& PageArea() override { return m_IPCLink.PageArea(); }

  // ---- the link ------------------------------------------------------------------------------
  // The link when it may carry events, else null.
  IPageHostLink* UsableLink() const;
  IPageHostLink* Link() const { return m_Link.get(); }

  // ---- registry ----------------------------------------------------------------------------
  void AddBr(PBrRecord record);
  void DelBr(PBrRecord record);
  PBrRecord FindBr(int32_t iTabID);
  // A new tab record with its plug and frame; null when the plug is refused (BrHandle 0 or no
  // such window), with nothing added.
  PBrRecord NewBr(int32_t iTabID, int32_t iBrFrmHandle, TBrType iStyle, const std::string& sURL);
  void SwitchBr(int32_t iTabID, TBrType iStyle, const std::string& sURL);
  // The records in creation order.
  std::vector<PBrRecord> Records();
  int32_t RecordCount() const { return m_BrList ? m_BrList->Count() : 0; }

  // ---- close timer ---------------------------------------------------------------------------
  void CloseTimerTimer();
  vcl::TTimer& CloseTimer() { return *m_CloseTimer; }

  // ---- command handlers (window messages from the link thread) ----------------------------
  void MsgBrLogin();
  void MsgBrOpenURL(std::unique_ptr<TOpenURLBlock> block);
  void MsgBrStart(std::unique_ptr<TStartBlock> block);
  void MsgBrMove(int32_t TabID);
  void MsgBrCloseBr(int32_t TabID);
  // The shell closes a tab (or the window, TabID 0): each page that wants to asks the user, one
  // question at a time; the answer goes back as IPC_CloseAnswer for TabID.
  void MsgBrAskClose(int32_t TabID);
  void MsgBrSetFouce(int32_t TabID);
  void MsgBrShowHide(std::unique_ptr<TShowHideBlock> block);
  void MsgBrForward(int32_t TabID);
  void MsgBrBack(int32_t TabID);
  void MsgBrPause(int32_t TabID);
  void MsgBrRef(int32_t TabID);
  void MsgBrStop(int32_t TabID);
  void MsgBrSaveWeb();
  void MsgBrReloadSkin();
  // Every page's sound as the settings say; new pages follow them too.
  void MsgBrConfig();
  void MsgBrShowSource(int32_t TabID);
  void MsgBrFind(int32_t TabID);

  IFrameFactory& Factory() { return *m_Env.Factory; }

  // ---- fields ---------------------------------------------------------------------------------
  std::string m_sSessionName;
  int32_t m_MainPort = 0;
  std::string m_FontName = "宋体";
  int32_t m_FontSize = 9;
  std::string m_SkinPath = "Default";
  int32_t m_HotTabID = 0;
  int32_t m_BrHandle = 0;  // the tab sheet the next frame is made for
  std::string m_Endpoints[kEndpointCount];

 private:
  void InstallHandlers();
  // Runs a handler with its failures swallowed: the rest of that command is dropped and the
  // registry keeps what was already changed.
  void Guard(const char* what, const std::function<void()>& work);
  // A navigation command for a tab's page (gated by a record flag unless gate is null): a busy
  // page is stopped first and counts as loading again.
  void PageCommand(int32_t TabID, bool TBrRecord::*gate, void (IPageView::*step)());
  TURLFrm& CreateURLFrm(TBrRecord& record);
  TStartFrm& CreateStartFrm(TBrRecord& record);
  void DestroyURLFrm(TBrRecord& record);
  void AskNextClose();

  // The closes asked, in order: the tabs still to ask and the TabID the answer is for.
  struct TCloseAsk {
    std::vector<int32_t> Tabs;
    int32_t AnswerFor = 0;
  };
  std::vector<TCloseAsk> m_CloseAsks;
  bool m_AskingClose = false;

  TPageHostEnv m_Env;

  // Carries the link thread's posts to this form and holds the page-area lock with m_iX..m_iH
  // and m_Config.
  pagehost::TIPCFormLink m_IPCLink;

  std::unique_ptr<TDoubleList> m_StartList;
  std::unique_ptr<TDoubleList> m_BrList;
  std::unique_ptr<TIntHashLine> m_BrHash;
  std::unique_ptr<IPageHostLink> m_Link;
  std::unique_ptr<vcl::TTimer> m_CloseTimer;
};

}  // namespace pagehost
