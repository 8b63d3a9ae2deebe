/*
 * Runs the never-shown host form. Start-up reads User.ini and Start/Start.ini, builds the
 * start-page list and the tab registry (a list that owns the records plus a hash by TabID), loads
 * the skin and then starts the link. The link thread's commands arrive as window messages;
 * InstallHandlers routes each one through Guard to a MsgBr handler. Each handler looks up the
 * tab's record and creates, switches, shows, hides or drives its URL or start frame. Close
 * questions are queued and asked one at a time, and a one-second timer closes the form once the
 * link reports it has freed.
 */
#include "pagehost/uMainFrm.h"

#include <cstdio>
#include <exception>

#include "pagehost/uStartFrm.h"
#include "pagehost/uURLFrm.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/Strings.h"
#include "platform/rtl/System.h"
#include "platform/rtl/Trace.h"
#include "skin/uSkinControl.h"
#include "skin/uUserLook.h"

namespace pagehost {

namespace {

// The lists' dispose callbacks: each casts the untyped item back to its record type, so deleting
// it runs that record's destructor together with the frames it owns.
void DisposeStart(void* item) { delete static_cast<PStartRecord>(item); }
void DisposeBr(void* item) { delete static_cast<PBrRecord>(item); }

}  // namespace

// ---- creation and end ---------------------------------------------------------------------------

TMainFrm::TMainFrm(TPageHostEnv env) : m_Env(std::move(env)), m_IPCLink(Handle()) {
  SetName("MainFrm");
  SetBounds(0, 0, 332, 166);
  // Polls every 1000 ms whether the link has ended. It stays off until FormCreate enables it as
  // its last step.
  m_CloseTimer = std::make_unique<vcl::TTimer>();
  m_CloseTimer->SetEnabled(false);
  m_CloseTimer->SetInterval(1000);
  m_CloseTimer->OnTimer = [this](vcl::TObject*) { CloseTimerTimer(); };
  InstallHandlers();
}

// The timer goes first, so its handler, which reads m_Link, is gone before the link is.
TMainFrm::~TMainFrm() {
  // FormDestroy: the link first (it stops the link thread), then the registry with every frame,
  // then the start-page entries.
  m_CloseTimer.reset();
  m_Link.reset();
  m_BrHash.reset();
  m_BrList.reset();
  m_StartList.reset();
}

// Keeps the application from showing this form. The checks run before anything is built, so a
// session of only spaces, or port 0 or 70000, returns false with every list still null; FindStart,
// FindBr and Records return empty in that state.
bool TMainFrm::FormCreate() {
  if (vcl::Application) vcl::Application->ShowMainForm = false;
  m_sSessionName = m_Env.Session;
  m_MainPort = m_Env.Port;
  if (rtl::Trim(m_sSessionName).empty() || m_MainPort <= 0 || m_MainPort > 65535) return false;
  LoadConfig();
  // The page area starts from a default-constructed login reply until the link thread stores the
  // real one.
  m_IPCLink.PageArea().StoreLogin(TIPCLoginReply{});
  m_StartList = std::make_unique<TDoubleList>(DisposeStart);
  m_StartList->SetName("StartList");
  LoadStart();
  m_BrList = std::make_unique<TDoubleList>(DisposeBr);
  m_BrList->SetName("BrList");
  m_BrHash = std::make_unique<TIntHashLine>(1024);
  if (m_Env.LoadSkin) {
    g_SkinControl = std::make_unique<TSkinControl>(lsPageHost);
    g_SkinControl->SetSkinPath(m_SkinPath);
    // Only an explicit program folder overrides the skin control's own folder.
    if (!m_Env.ProgramFolder.empty()) g_SkinControl->SetSkinFolder(SkinFolder());
    // As in the shell: a skin that cannot be used gives "Default" for this run.
    if (g_SkinControl->LoadSkinOrDefault("Skiff") == TSkinControl::TSkinUse::Default)
      m_SkinPath = kDefaultSkinName;
  }
  // The link starts only once the lists and the skin are ready, because its posts lead to handlers
  // that use them. With StartLink null, m_Link stays null and the close timer never closes the
  // form.
  if (m_Env.StartLink) m_Link = m_Env.StartLink(*this, m_sSessionName, m_MainPort);
  m_CloseTimer->SetEnabled(true);
  return true;
}

std::string TMainFrm::ProgramFolder() const {
  return m_Env.ProgramFolder.empty() ? rtl::ProgramFolder() : m_Env.ProgramFolder;
}

std::string TMainFrm::SkinFolder() const {
  // Builds ProgramFolder/Skin/m_SkinPath; with m_SkinPath "Blue" it names the Blue folder under
  // Skin.
  return rtl::PathJoin(rtl::PathJoin(ProgramFolder(), "Skin"), m_SkinPath);
}

// Each call overwrites the font, size, skin path and every endpoint; it runs at start-up and again
// on each skin reload.
void TMainFrm::LoadConfig() {
  rtl::TIniFile ini(rtl::PathJoin(ProgramFolder(), "User.ini"));
  TUserLook look = ReadUserLook(ini);
  m_FontName = std::move(look.FontName);
  m_FontSize = look.FontSize;
  m_SkinPath = std::move(look.SkinPath);
  for (int i = 0; i < kEndpointCount; ++i) m_Endpoints[i] = ReadEndpoint(ini, static_cast<TEndpoint>(i));
}

// Looks in Start/ with the file name's case ignored. A missing file leaves the list empty. Each
// section of the file becomes one record.
void TMainFrm::LoadStart() {
  std::string file = rtl::FindFileIgnoringCase(rtl::PathJoin(ProgramFolder(), "Start"), "Start.ini");
  if (file.empty() || !rtl::FileExists(file)) return;
  rtl::TIniFile ini(file);
  rtl::TStringList sections;
  ini.ReadSections(sections);
  for (int i = 0; i < sections.Count(); ++i) {
    const std::string& section = sections[i];
    auto record = std::make_unique<TStartRecord>();
    record->iID = ini.ReadInteger(section, "ID", 0);
    // Name and Caption are cut to at most 200 GBK bytes. A missing ID reads as 0.
    record->PicName = rtl::CutToGbkBytes(ini.ReadString(section, "Name", ""), 200);
    record->Title = rtl::CutToGbkBytes(ini.ReadString(section, "Caption", ""), 200);
    record->URL = CutURLField(ini.ReadString(section, "URL", ""));
    // release hands the record to the list, whose DisposeStart frees it.
    AddStart(record.release());
  }
}

void TMainFrm::AddStart(PStartRecord record) { m_StartList->Add(record); }

// Linear search in list order, so with duplicate IDs the first record read wins.
PStartRecord TMainFrm::FindStart(int32_t iID) {
  if (!m_StartList) return nullptr;
  for (int32_t i = 0; i < m_StartList->Count(); ++i) {
    auto* record = static_cast<PStartRecord>(m_StartList->GetItem(i));
    if (record->iID == iID) return record;
  }
  return nullptr;
}

// ---- page area ------------------------------------------------------------------------------

TConfig TMainFrm::Config() const {
  // Reads the page area once, as one unit. NewPage 1 gives npNew and any other value gives npCurr;
  // Percentage is narrowed to uint16_t.
  pagehost::TPageAreaValues v = m_IPCLink.PageArea().Read();
  TConfig c;
  c.NewPage = v.NewPage == 1 ? npNew : npCurr;
  c.IsSound = v.IsSound;
  c.IsKillAD = v.IsKillAD;
  c.Percentage = uint16_t(v.Percentage);
  return c;
}

// The link thread's posts go through the window layer's carrier, with the form's own handle.
void TMainFrm::PostMessage(uint32_t Msg, uintptr_t wParam, intptr_t lParam) {
  // Each post only touches m_IPCLink, which is how the link thread can call them from its own
  // thread.
  m_IPCLink.PostMessage(Msg, wParam, lParam);
}

void TMainFrm::PostOpenURLBlock(uint32_t Msg, std::unique_ptr<TOpenURLBlock> block) {
  m_IPCLink.PostOpenURLBlock(Msg, std::move(block));
}

void TMainFrm::PostStartBlock(uint32_t Msg, std::unique_ptr<TStartBlock> block) {
  m_IPCLink.PostStartBlock(Msg, std::move(block));
}

void TMainFrm::PostShowHideBlock(uint32_t Msg, std::unique_ptr<TShowHideBlock> block) {
  m_IPCLink.PostShowHideBlock(Msg, std::move(block));
}

IPageHostLink* TMainFrm::UsableLink() const { return m_Link && m_Link->Usable() ? m_Link.get() : nullptr; }

// ---- registry -----------------------------------------------------------------------------------

void TMainFrm::AddBr(PBrRecord record) {
  m_BrList->Add(record);
  m_BrHash->Insert(record->TabID, record);
}

void TMainFrm::DelBr(PBrRecord record) {
  // The hash entry goes first: Remove frees the record, and its TabID could not be read after
  // that.
  m_BrHash->Delete(record->TabID);
  m_BrList->Remove(record);  // the dispose callback frees the frames and the record
}

PBrRecord TMainFrm::FindBr(int32_t iTabID) {
  if (!m_BrHash) return nullptr;
  void* item = nullptr;
  return m_BrHash->Find(iTabID, item) ? static_cast<PBrRecord>(item) : nullptr;
}

// A copy of the pointers, so a caller's loop does not walk the list itself.
std::vector<PBrRecord> TMainFrm::Records() {
  std::vector<PBrRecord> out;
  if (!m_BrList) return out;
  for (int32_t i = 0; i < m_BrList->Count(); ++i) out.push_back(static_cast<PBrRecord>(m_BrList->GetItem(i)));
  return out;
}

TURLFrm& TMainFrm::CreateURLFrm(TBrRecord& record) {
  // A new page starts muted or not as the current settings say.
  record.URLFrm = std::make_unique<TURLFrm>(*this, *record.Plug, Factory().CreatePage());
  record.URLFrm->MainBrowser().SetMuted(!Config().IsSound);
  return *record.URLFrm;
}

TStartFrm& TMainFrm::CreateStartFrm(TBrRecord& record) {
  record.StartFrm = std::make_unique<TStartFrm>(*this, *record.Plug);
  return *record.StartFrm;
}

void TMainFrm::DestroyURLFrm(TBrRecord& record) {
  if (!record.URLFrm) return;
  // A loading page is stopped before its frame is destroyed.
  record.URLFrm->StopIfBusy();
  record.URLFrm.reset();
}

PBrRecord TMainFrm::NewBr(int32_t iTabID, int32_t iBrFrmHandle, TBrType iStyle, const std::string& sURL) {
  try {
    // The tab's plug first: a tab sheet that does not exist gets no record at all.
    std::unique_ptr<IPagePlug> plug = Factory().CreatePlug(uint32_t(iBrFrmHandle));
    if (!plug) {
      std::fprintf(stderr, "Skiff: no tab sheet %u for tab %d; the tab is not made\n",
                   unsigned(uint32_t(iBrFrmHandle)), int(iTabID));
      return nullptr;
    }
    auto owned = std::make_unique<TBrRecord>();
    PBrRecord record = owned.get();
    record->TabID = iTabID;
    record->Style = iStyle;
    record->bHot = true;
    record->BrFrmHandle = iBrFrmHandle;
    record->URL = CutURLField(sURL);
    record->Plug = std::move(plug);
    // The new tab becomes the hot one, and its sheet is the one the next frame is made for.
    m_BrHandle = iBrFrmHandle;
    m_HotTabID = iTabID;
    // The record is registered before its frame is made. A throw after this point leaves it in the
    // registry without that frame, and NewBr returns null.
    AddBr(owned.release());
    if (iStyle == tttURL) {
      TURLFrm& frm = CreateURLFrm(*record);
      frm.m_ParentHandle = iBrFrmHandle;
      frm.m_TabID = iTabID;
      frm.m_URL = record->URL;
      // Sent, not posted, so the frame has handled it before the show that follows.
      vcl::SendMessage(frm.Handle(), WM_FRM_BLOCKMOVE);
      vcl::SendMessage(frm.Handle(), WM_FRM_SHOW);
      // Not navigated yet: the caller does that.
    } else if (iStyle == tttStart) {
      TStartFrm& frm = CreateStartFrm(*record);
      frm.m_ParentHandle = iBrFrmHandle;
      frm.m_TabID = iTabID;
      vcl::SendMessage(frm.Handle(), WM_FRM_BLOCKMOVE);
      frm.ShowFrame();
    }
    return record;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "Skiff: making tab %d failed: %s\n", int(iTabID), e.what());
    return nullptr;
  }
}

void TMainFrm::SwitchBr(int32_t iTabID, TBrType iStyle, const std::string& sURL) {
  // An unknown TabID is ignored. For a style other than start or URL, only the hot tab and the
  // record's Style change.
  PBrRecord record = FindBr(iTabID);
  if (!record) return;
  m_HotTabID = iTabID;
  record->Style = iStyle;
  if (iStyle == tttStart) {
    m_BrHandle = record->BrFrmHandle;
    // An existing start frame is reused; one is made only the first time.
    TStartFrm& start = record->StartFrm ? *record->StartFrm : CreateStartFrm(*record);
    start.m_ParentHandle = m_BrHandle;
    start.m_TabID = iTabID;
    vcl::SendMessage(start.Handle(), WM_FRM_BLOCKMOVE);
    start.ShowFrame();
    // The start page is kept for later; the URL frame goes.
    DestroyURLFrm(*record);
    return;
  }
  if (iStyle != tttURL) return;
  if (record->URLFrm) {
    TURLFrm& frm = *record->URLFrm;
    // Only the address on show refreshes: the page's own links, forms and redirects have moved
    // it on from the last address sent here, and a refresh would post a form's answer again.
    if (frm.ShowsAddress(sURL)) {
      vcl::PostMessage(frm.Handle(), WM_BR_REF);
      vcl::PostMessage(frm.Handle(), WM_BR_MOVE);
    } else {
      frm.m_URL = sURL;
      record->URL = CutURLField(sURL);
      // A blank address is stored but neither navigated nor shown.
      if (!rtl::Trim(sURL).empty()) {
        vcl::SendMessage(frm.Handle(), WM_FRM_BLOCKMOVE);
        vcl::PostMessage(frm.Handle(), WM_FRM_SHOW);
        vcl::SendMessage(frm.Handle(), WM_BR_OPENURL);
      }
    }
    if (record->StartFrm) record->StartFrm->HideFrame();
    return;
  }
  // No URL frame yet: one is made and navigated before the start frame hides and the URL frame
  // shows.
  m_BrHandle = record->BrFrmHandle;
  TURLFrm& frm = CreateURLFrm(*record);
  record->URL = CutURLField(sURL);
  frm.m_ParentHandle = m_BrHandle;
  frm.m_TabID = iTabID;
  frm.m_URL = sURL;
  vcl::SendMessage(frm.Handle(), WM_FRM_BLOCKMOVE);
  vcl::SendMessage(frm.Handle(), WM_BR_OPENURL);
  if (record->StartFrm) record->StartFrm->HideFrame();
  vcl::SendMessage(frm.Handle(), WM_FRM_SHOW);
}

// ---- close timer ------------------------------------------------------------------------------

void TMainFrm::CloseTimerTimer() {
  // Closes only after the link reports it has freed. Without a link the timer keeps ticking and
  // does nothing.
  if (!m_Link || !m_Link->Freed()) return;
  m_CloseTimer->SetEnabled(false);
  Close();  // the main form: the application ends
}

// ---- command handlers -----------------------------------------------------------------------------

void TMainFrm::Guard(const char* what, const std::function<void()>& work) {
  try {
    work();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "Skiff: %s failed: %s\n", what, e.what());
  } catch (...) {
    std::fprintf(stderr, "Skiff: %s failed\n", what);
  }
}

void TMainFrm::InstallHandlers() {
  // Commands that name a tab carry its TabID in WParam, narrowed to int32_t.
  auto tab = [](vcl::TMessage& m) { return int32_t(m.WParam); };
  SetMessageHandler(WM_BR_LOGIN, [this](vcl::TMessage&) { MsgBrLogin(); });
  SetMessageHandler(WM_BR_OPENURL, [this](vcl::TMessage& m) {
    // The block is taken out of the message before Guard runs, so it is owned here whatever the
    // handler does. Every block handler returns on a null block.
    auto block = m.TakeBlock<TOpenURLBlock>();
    Guard("open-URL", [&] { MsgBrOpenURL(std::move(block)); });
  });
  SetMessageHandler(WM_BR_START, [this](vcl::TMessage& m) {
    auto block = m.TakeBlock<TStartBlock>();
    Guard("start", [&] { MsgBrStart(std::move(block)); });
  });
  SetMessageHandler(WM_BR_MOVE, [this, tab](vcl::TMessage& m) { Guard("move", [&] { MsgBrMove(tab(m)); }); });
  SetMessageHandler(WM_BR_CLOSEBR, [this, tab](vcl::TMessage& m) { Guard("close-tab", [&] { MsgBrCloseBr(tab(m)); }); });
  SetMessageHandler(WM_BR_ASKCLOSE, [this, tab](vcl::TMessage& m) { Guard("ask-close", [&] { MsgBrAskClose(tab(m)); }); });
  // Posted by the close-question callback, so the next question starts from the message loop.
  SetMessageHandler(WM_BR_ASKCLOSE_NEXT, [this](vcl::TMessage&) { Guard("ask-close", [&] { AskNextClose(); }); });
  SetMessageHandler(WM_BR_SETFOCUS, [this, tab](vcl::TMessage& m) { Guard("focus", [&] { MsgBrSetFouce(tab(m)); }); });
  auto showHide = [this](vcl::TMessage& m) {
    auto block = m.TakeBlock<TShowHideBlock>();
    Guard("show-hide", [&] { MsgBrShowHide(std::move(block)); });
  };
  SetMessageHandler(WM_BR_SHOWHIDE, showHide);
  // Both show messages carry the same block and share one handler.
  SetMessageHandler(WM_BR_SHOW2HIDE, showHide);
  SetMessageHandler(WM_BR_FORWARD, [this, tab](vcl::TMessage& m) { Guard("forward", [&] { MsgBrForward(tab(m)); }); });
  SetMessageHandler(WM_BR_BACK, [this, tab](vcl::TMessage& m) { Guard("back", [&] { MsgBrBack(tab(m)); }); });
  SetMessageHandler(WM_BR_PAUSE, [this, tab](vcl::TMessage& m) { Guard("pause", [&] { MsgBrPause(tab(m)); }); });
  SetMessageHandler(WM_BR_REF, [this, tab](vcl::TMessage& m) { Guard("refresh", [&] { MsgBrRef(tab(m)); }); });
  SetMessageHandler(WM_BR_STOP, [this, tab](vcl::TMessage& m) { Guard("stop", [&] { MsgBrStop(tab(m)); }); });
  SetMessageHandler(WM_BR_SAVEWEB, [this](vcl::TMessage&) { Guard("save page", [&] { MsgBrSaveWeb(); }); });
  SetMessageHandler(WM_BR_RELOADSKIN, [this](vcl::TMessage&) { Guard("reload skin", [&] { MsgBrReloadSkin(); }); });
  SetMessageHandler(WM_BR_CONFIG, [this](vcl::TMessage&) { Guard("settings", [&] { MsgBrConfig(); }); });
  SetMessageHandler(WM_BR_SHOWSOURCE, [this, tab](vcl::TMessage& m) { Guard("view source", [&] { MsgBrShowSource(tab(m)); }); });
  SetMessageHandler(WM_BR_FIND, [this, tab](vcl::TMessage& m) { Guard("find", [&] { MsgBrFind(tab(m)); }); });
}

void TMainFrm::MsgBrLogin() {
  // The link thread has already stored the page area and the settings.
  MsgBrConfig();
}

void TMainFrm::MsgBrConfig() {
  const bool muted = !Config().IsSound;
  // Applied to every existing URL frame; start frames get no setting.
  for (PBrRecord record : Records())
    if (record->URLFrm) record->URLFrm->MainBrowser().SetMuted(muted);
  rtl::Trace("config", 0, muted ? "muted" : "sound");
}

void TMainFrm::MsgBrOpenURL(std::unique_ptr<TOpenURLBlock> block) {
  if (!block) return;
  int32_t tabID = block->TabID;
  // The URL is read with the IPC text-field limit. The block is freed as soon as its fields are
  // copied.
  std::string url = ReadURLField(block->URL, pagehost::IPC_TEXT_FIELD_UNITS);
  int32_t brHandle = block->BrHandle;
  block.reset();
  rtl::Trace("host-open-url", tabID, url);
  if (FindBr(tabID)) {
    SwitchBr(tabID, tttURL, url);
    return;
  }
  // NewBr does not navigate, so for a new tab the address and TabID are set on the frame and the
  // open is posted. The frame keeps the full URL while the record holds the cut one.
  if (PBrRecord record = NewBr(tabID, brHandle, tttURL, url); record && record->URLFrm) {
    record->URLFrm->m_URL = url;
    record->URLFrm->m_TabID = tabID;
    vcl::PostMessage(record->URLFrm->Handle(), WM_BR_OPENURL);
  }
}

void TMainFrm::MsgBrStart(std::unique_ptr<TStartBlock> block) {
  if (!block) return;
  int32_t tabID = block->TabID;
  int32_t brHandle = block->BrHandle;
  block.reset();
  if (FindBr(tabID))
    SwitchBr(tabID, tttStart, "");
  else
    NewBr(tabID, brHandle, tttStart, "");
}

void TMainFrm::MsgBrMove(int32_t TabID) {
  PBrRecord record = FindBr(TabID);
  if (!record) return;
  // The move goes only to the frame that matches the record's current style.
  if (record->Style == tttURL && record->URLFrm)
    vcl::PostMessage(record->URLFrm->Handle(), WM_BR_MOVE);
  else if (record->Style == tttStart && record->StartFrm)
    vcl::PostMessage(record->StartFrm->Handle(), WM_BR_MOVE);
}

void TMainFrm::MsgBrCloseBr(int32_t TabID) {
  // DelBr frees the record and its frames; an unknown TabID does nothing.
  if (PBrRecord record = FindBr(TabID)) DelBr(record);
}

void TMainFrm::MsgBrAskClose(int32_t TabID) {
  // Close tab 5 gives Tabs {5} with AnswerFor 5. Close window (0) with tabs 3 and 5 open gives
  // Tabs {3, 5} with AnswerFor 0.
  TCloseAsk ask{{}, TabID};
  if (TabID != 0) {
    ask.Tabs.push_back(TabID);
  } else {
    for (PBrRecord record : Records()) ask.Tabs.push_back(record->TabID);
  }
  m_CloseAsks.push_back(std::move(ask));
  AskNextClose();
}

void TMainFrm::AskNextClose() {
  // One question on screen at a time: the next page asks once the one before is answered.
  while (!m_AskingClose && !m_CloseAsks.empty()) {
    TCloseAsk& ask = m_CloseAsks.front();
    PBrRecord record = nullptr;
    while (!ask.Tabs.empty() && !record) {
      record = FindBr(ask.Tabs.front());
      if (record && !(record->Style == tttURL && record->URLFrm)) record = nullptr;  // no page to ask
      if (!record) ask.Tabs.erase(ask.Tabs.begin());
    }
    if (!record) {
      // Every page asked let it go.
      const int32_t answerFor = ask.AnswerFor;
      m_CloseAsks.erase(m_CloseAsks.begin());
      // No page was left to ask, so the answer is yes. The loop moves on to the next queued
      // request.
      if (IPageHostLink* link = UsableLink()) link->IPC_CloseAnswer(answerFor, true);
      continue;
    }
    // Set before asking, so further calls only queue until the answer comes.
    m_AskingClose = true;
    // A weak token: an answer that arrives after the form is gone does nothing.
    std::weak_ptr<int> life = LifeToken();
    record->URLFrm->AskClose([this, life](bool close) {
      if (life.expired()) return;
      m_AskingClose = false;
      if (m_CloseAsks.empty()) return;
      TCloseAsk& asked = m_CloseAsks.front();
      if (close) {
        // Yes drops the tab just asked; the next tab is asked after the post. No drops the whole
        // request even if tabs remain: with tabs 3 and 5 for a window close, a no from 5 answers
        // false for 0.
        if (!asked.Tabs.empty()) asked.Tabs.erase(asked.Tabs.begin());
      } else {
        // The user stays: the tab, or the whole window, is kept.
        const int32_t answerFor = asked.AnswerFor;
        m_CloseAsks.erase(m_CloseAsks.begin());
        if (IPageHostLink* link = UsableLink()) link->IPC_CloseAnswer(answerFor, false);
      }
      // Not from inside the page's answer.
      vcl::PostMessage(Handle(), WM_BR_ASKCLOSE_NEXT);
    });
  }
}

void TMainFrm::MsgBrSetFouce(int32_t TabID) {
  PBrRecord record = FindBr(TabID);
  // Only a URL page takes the focus.
  if (record && record->Style == tttURL && record->URLFrm) record->URLFrm->FocusPage();
}

void TMainFrm::MsgBrShowHide(std::unique_ptr<TShowHideBlock> block) {
  if (!block) return;
  int32_t showTabID = block->ShowTabID;
  block.reset();
  rtl::TraceStep("host-show", showTabID);
  // An unknown TabID changes nothing, not even the hot tab. Otherwise the named frame is shown if
  // hidden, and every other frame that is showing gets a hide, all by post.
  PBrRecord shown = FindBr(showTabID);
  if (!shown) return;
  m_HotTabID = showTabID;
  if (shown->Style == tttURL && shown->URLFrm) {
    if (!shown->URLFrm->FrameShowing()) vcl::PostMessage(shown->URLFrm->Handle(), WM_FRM_SHOW);
  } else if (shown->Style == tttStart && shown->StartFrm) {
    if (!shown->StartFrm->FrameShowing()) vcl::PostMessage(shown->StartFrm->Handle(), WM_FRM_SHOW);
  }
  for (PBrRecord record : Records()) {
    if (record == shown) continue;
    if (record->URLFrm && record->URLFrm->FrameShowing()) vcl::PostMessage(record->URLFrm->Handle(), WM_FRM_HIDE);
    if (record->StartFrm && record->StartFrm->FrameShowing())
      vcl::PostMessage(record->StartFrm->Handle(), WM_FRM_HIDE);
  }
}

void TMainFrm::PageCommand(int32_t TabID, bool TBrRecord::*gate, void (IPageView::*step)()) {
  PBrRecord record = FindBr(TabID);
  // A gate flag that is false stops the command, so with bForward false Forward does nothing. The
  // page is marked as not complete before the browser step runs through the member pointer.
  if (!record || !record->URLFrm || (gate && !(record->*gate))) return;
  record->URLFrm->StopIfBusy();
  record->URLFrm->m_Complete = false;
  (record->URLFrm->MainBrowser().*step)();
}

void TMainFrm::MsgBrForward(int32_t TabID) { PageCommand(TabID, &TBrRecord::bForward, &IPageView::GoForward); }
void TMainFrm::MsgBrBack(int32_t TabID) { PageCommand(TabID, &TBrRecord::bBack, &IPageView::GoBack); }
void TMainFrm::MsgBrPause(int32_t TabID) { PageCommand(TabID, nullptr, &IPageView::Stop); }
void TMainFrm::MsgBrRef(int32_t TabID) { PageCommand(TabID, nullptr, &IPageView::Refresh); }
// Stop is the same step as Pause.
void TMainFrm::MsgBrStop(int32_t TabID) { MsgBrPause(TabID); }

void TMainFrm::MsgBrSaveWeb() {
  // The command names no tab: it is the shell's current tab, the hot one.
  PBrRecord record = FindBr(m_HotTabID);
  if (record && record->Style == tttURL && record->URLFrm)
    vcl::PostMessage(record->URLFrm->Handle(), WM_BR_SAVEWEB);
}

void TMainFrm::MsgBrReloadSkin() {
  // The new skin's own file, read from its own folder: the records then hold its file names.
  LoadConfig();
  if (g_SkinControl) {
    g_SkinControl->SetSkinPath(m_SkinPath);
    if (!m_Env.ProgramFolder.empty()) g_SkinControl->SetSkinFolder(SkinFolder());
    // As at start-up: a skin that cannot be used gives "Default" for this run.
    g_SkinControl->LoadSkinOrDefault("Skiff");
  }
  for (PBrRecord record : Records()) {
    // Sent to each frame in turn, so every frame has reloaded before the trace line.
    if (record->URLFrm) vcl::SendMessage(record->URLFrm->Handle(), WM_BR_RELOADSKIN);
    if (record->StartFrm) vcl::SendMessage(record->StartFrm->Handle(), WM_BR_RELOADSKIN);
  }
  rtl::Trace("skin", 0, m_SkinPath);
}

void TMainFrm::MsgBrShowSource(int32_t TabID) {
  PBrRecord record = FindBr(TabID);
  // Only URL pages take view-source and find; a start page or an unknown tab is ignored.
  if (record && record->Style == tttURL && record->URLFrm)
    vcl::PostMessage(record->URLFrm->Handle(), WM_BR_SHOWSOURCE);
}

void TMainFrm::MsgBrFind(int32_t TabID) {
  PBrRecord record = FindBr(TabID);
  if (record && record->Style == tttURL && record->URLFrm) vcl::PostMessage(record->URLFrm->Handle(), WM_BR_FIND);
}

}  // namespace pagehost
