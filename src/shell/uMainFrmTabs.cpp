// TMainFrm: the tab list, creating, switching, closing and laying out tabs, the show commands,
// the page host's tab events and the loading animation.
#include <algorithm>
#include <cstring>
#include <utility>

#include "controls/FaviconFile.h"
#include "platform/os/OpenURL.h"
#include "platform/rtl/Strings.h"
#include "platform/rtl/System.h"
#include "platform/rtl/TextFields.h"
#include "platform/rtl/Trace.h"
#include "platform/rtl/WebAddress.h"
#include "shell/uMainFrm.h"
#include "skin/uSkinControl.h"

namespace {

const char* DefaultTabText(TBrType type) {
  switch (type) {
    case tttURL:
      return "空白页";
    case tttStart:
      return "起始页";
    case tttConfig:
      return "设置页";
  }
  return "";
}

std::string WithShellCaption(const std::string& text) { return text + "-" + SHELL_CAPTION; }

// What the window shows of a tab, copied out under the tab-list lock (the pump writes these).
struct TShownState {
  std::string Caption, URL, Status;
  bool Back = false, Forward = false;
};

TShownState ShownState(rtl::TCriticalSection& cs, const TTabRecord& tab) {
  rtl::TLockGuard lock(cs);
  return TShownState{tab.Caption, tab.URL, tab.TabBarText, tab.bBack, tab.bForward};
}

}  // namespace

// ---- the list ----------------------------------------------------------------------------------

void TMainFrm::AddTab(PTabRecord pTab) {
  rtl::TLockGuard lock(m_TabListCS);
  m_TabList.Add(pTab);
}

void TMainFrm::DelTab(PTabRecord pTab) {
  if (!pTab) return;
  URLPageControl->SheetGone(pTab->Sheet.get());
  {
    rtl::TLockGuard lock(m_TabListCS);
    m_TabList.Remove(pTab);
  }
  rtl::Trace("tab-closed", pTab->TabID);
  // The button and the sheet are destroyed outside the lock: no window work while holding it.
  delete pTab;
}

PTabRecord TMainFrm::FindTab(int iTabID, int& iPos) {
  rtl::TLockGuard lock(m_TabListCS);
  const int n = m_TabList.Count();
  for (int i = 0; i < n; ++i) {
    auto* rec = static_cast<PTabRecord>(m_TabList.Items(i));
    if (rec->TabID == iTabID) {
      iPos = i;
      return rec;
    }
  }
  iPos = -1;
  return nullptr;
}

void TMainFrm::ClearTab() {
  std::vector<PTabRecord> doomed;
  {
    rtl::TLockGuard lock(m_TabListCS);
    for (int i = 0; i < m_TabList.Count(); ++i) doomed.push_back(static_cast<PTabRecord>(m_TabList.Items(i)));
    m_TabList.Clear();
  }
  for (PTabRecord rec : doomed) {
    rtl::Trace("tab-closed", rec->TabID);
    URLPageControl->SheetGone(rec->Sheet.get());
    delete rec;
  }
  // An empty strip starts at its first tab again.
  m_LeftTabPos = 0;
  m_HotTabPos = 0;
}

// ---- creating ----------------------------------------------------------------------------------

PTabRecord TMainFrm::CreateTab(const std::string& sURL, bool bShowFront, TBrType iTabStyle) {
  // 1. A full strip refuses the tab.
  if (m_TabList.Count() >= m_MaxTabCount) {
    SetCaptionPos();
    return nullptr;
  }
  return NewTab(sURL, iTabStyle, bShowFront, false);
}

PTabRecord TMainFrm::NewTab(const std::string& sURL, TBrType iTabStyle, bool bShowFront, bool bFromPageHost) {
  ++m_CurrTabID;
  auto rec = std::make_unique<TTabRecord>();
  rec->bClose = false;
  rec->TabType = iTabStyle;
  // 3. The button, on the backdrop.
  rec->Tab = std::make_unique<TLumoSkinTabButton>();
  TLumoSkinTabButton& btn = *rec->Tab;
  btn.SetParent(SkinPanel);
  btn.SetHeight(27);
  btn.SetURL(sURL);
  btn.OnClick = [this](vcl::TObject* sender) { ClickTab(sender); };
  btn.SetTabID(m_CurrTabID);
  btn.OnCloseTab = [this](vcl::TObject* sender, int id) { OnCloseTab(sender, id); };
  btn.Font().SetName(g_FontName);
  btn.Font().SetSize(g_FontSize);
  // 4. The sheet the page host embeds the tab's page into.
  rec->Sheet = URLPageControl->NewSheet();
  rec->Sheet->Tag = m_CurrTabID;
  rec->Sheet->OnResize = [this](vcl::TObject* sender) { URLPanelResize(sender); };
  // The page host's plug goes with it; the sheet stays until the tab closes.
  rec->Sheet->OnPlugRemoved = [](vcl::TObject*) {};
  rec->TabID = m_CurrTabID;
  rec->ProcessShow = true;
  rec->ProgressComplete = false;
  rec->URL = sURL;
  rec->bBack = rec->bForward = rec->bStop = false;
  backbtn->SetEnabled(false);
  forwardbtn->SetEnabled(false);
  btn.SetDrawURLIco(tisTurn);
  rec->TabText = DefaultTabText(iTabStyle);
  rec->TabHint = rec->TabText;
  rec->TabBarText.clear();
  rec->Caption = WithShellCaption(rec->TabText);
  rec->ProgressPos = 0;
  btn.SetTabText(rec->TabText);
  StatusBarLabel->SetCaption("");
  SetCaptionText(SHELL_CAPTION);
  PTabRecord p = rec.release();
  AddTab(p);
  const int index = m_TabList.Count() - 1;
  if (bShowFront || bFromPageHost) m_HotTabPos = index;
  if (bFromPageHost) btn.BringToFront();
  InitTab(btn, iTabStyle);
  SetMoveBtnPos();
  // 10. A new tab on show is in the strip, however far it was scrolled from the end.
  if (m_HotTabPos == index)
    KeepHotTabInView();
  else if (index >= m_LeftTabPos + m_MaxTabCount)
    ++m_LeftTabPos;
  SetTabPostion();
  SendTabCommand(p, sURL);
  rtl::Trace("tab-created", p->TabID, sURL);
  SetCaptionPos();
  return p;
}

void TMainFrm::SendTabCommand(PTabRecord pTab, const std::string& sURL) {
  if (!m_Link) return;
  const int32_t handle = int32_t(pTab->Sheet->BrHandle());
  switch (pTab->TabType) {
    case tttURL:
      m_Link->IPC_OpenURL(pTab->TabID, sURL, handle);
      break;
    case tttStart:
      m_Link->IPC_Start(pTab->TabID, handle);
      break;
    case tttConfig:
      break;
  }
}

void TMainFrm::AddTabButClick(vcl::TObject*) { CreateTab("", true, tttStart); }

// ---- strip layout --------------------------------------------------------------------------------

TTabStripSkin TMainFrm::StripSkin() const {
  TTabStripSkin s;
  if (!g_SkinControl) return s;
  const TTab& t = g_SkinControl->m_Tabbar;
  s.LeftMargin = t.statuspos.X;
  s.RightMargin = t.statuspos.Y;
  s.AddGap = t.addtabbtn.statuspos.X;
  s.AddTop = t.addtabbtn.statuspos.Y;
  s.AddWidth = t.addtabbtn.statussize.X;
  return s;
}

int TMainFrm::GetAllTabWidth() { return ::GetAllTabWidth(ClientWidth(), StripSkin()); }

void TMainFrm::GetMaxMinTabCount() {
  const TTabCapacity c = ::GetMaxMinTabCount(ClientWidth(), StripSkin(), m_MinTabWidth, m_MaxTabWidth);
  m_TotalTabWidth = c.TotalTabWidth;
  m_MaxTabCount = uint16_t(c.MaxTabCount);
  m_MinTabCount = uint16_t(c.MinTabCount);
}

int TMainFrm::SetShowTabPos() {
  GetMaxMinTabCount();
  const int n = m_TabList.Count();
  const TTabStripLayout layout =
      LayoutTabStrip(ClientWidth(), StripSkin(), n, m_LeftTabPos, m_MinTabWidth, m_MaxTabWidth);
  for (int i = 0; i < n; ++i) {
    const TTabPlace& place = layout.Tabs[i];
    if (!place.Visible) continue;
    TLumoSkinTabButton& btn = *TabAt(i)->Tab;
    btn.SetWidth(place.Width);
    SetTabPos(place.Left, btn);
    btn.SetVisible(true);
  }
  AddTabBut->SetBounds(layout.AddLeft, layout.AddTop, AddTabBut->Width(), AddTabBut->Height());
  return layout.EndX;
}

void TMainFrm::SetTabPos(int iLeft, TLumoSkinTabButton& Tab) {
  if (!g_SkinControl) return;
  const TTabbar& bar = g_SkinControl->m_Tabbar.tabbar;
  vcl::TControl* anchor = GetrelyControl(bar.relyname);
  if (!anchor) return;
  Tab.SetBounds(iLeft, anchor->Top() + bar.top, Tab.Width(), bar.height);
}

void TMainFrm::SetShowTabPanel() {
  const int n = m_TabList.Count();
  for (int i = 0; i < n; ++i) {
    PTabRecord rec = TabAt(i);
    TLumoSkinTabButton& btn = *rec->Tab;
    if (i < m_LeftTabPos || i >= m_LeftTabPos + m_MaxTabCount) {
      btn.SetVisible(false);
      if (i != m_HotTabPos) continue;
    }
    if (i == m_HotTabPos) {
      const TShownState shown = ShownState(m_TabListCS, *rec);
      backbtn->SetEnabled(shown.Back);
      forwardbtn->SetEnabled(shown.Forward);
      SetCaptionText(shown.Caption);
      SetCaptionPos();
      if (!rec->URLIco.empty()) rec->CurrURLIco = rec->URLIco;
      ShowURLIco(rec->URLIco);
      ShowURLTxt(shown.URL);
      SetTabState(btn);
      URLPageControl->SetActivePage(rec->Sheet.get());
    } else {
      btn.SetDrawTabState(bsTabDown);
      btn.SetVisible(true);
    }
  }
}

void TMainFrm::SetLeftRightMovebtnPos() {
  const int n = m_TabList.Count();
  leftmovebtn->SetEnabled(m_LeftTabPos >= 1);
  rightmovebtn->SetEnabled(m_MaxTabCount + m_LeftTabPos < n);
}

void TMainFrm::SetTabPostion() {
  if (m_TabList.Count() == 0) return;
  SetShowTabPos();
  SetShowTabPanel();
  SetLeftRightMovebtnPos();
}

void TMainFrm::SetTabState(TLumoSkinTabButton& Tab) {
  const int n = m_TabList.Count();
  for (int i = 0; i < n; ++i) {
    PTabRecord rec = TabAt(i);
    if (rec->Tab->TabID() == Tab.TabID()) {
      rec->Tab->SetDrawTabState(bsTabUp);
      SetBackPanel(rec, true);
    } else {
      rec->Tab->SetDrawTabState(bsTabDown);
    }
  }
}

void TMainFrm::SetBackPanel(PTabRecord pTab, bool bVisable) {
  if (!pTab) return;
  URLPageControl->SetActivePage(pTab->Sheet.get());
  if (bVisable && m_Link) m_Link->IPC_ShowHide(pTab->TabID, 0);
}

void TMainFrm::SetBackPanel(PTabRecord pShowTab, PTabRecord pHideTab) {
  if (!pShowTab) return;
  URLPageControl->SetActivePage(pShowTab->Sheet.get());
  rtl::TraceStep("switch-sheet", pShowTab->TabID);
  if (m_Link) m_Link->IPC_Show2Hide(pShowTab->TabID, pHideTab ? pHideTab->TabID : 0);
}

void TMainFrm::SetShowTabInfo() {
  if (m_HotTabPos < 0 || m_HotTabPos >= m_TabList.Count()) return;
  PTabRecord rec = TabAt(m_HotTabPos);
  const TShownState shown = ShownState(m_TabListCS, *rec);
  SetCaptionText(shown.Caption);
  SetCaptionPos();
  backbtn->SetEnabled(shown.Back);
  forwardbtn->SetEnabled(shown.Forward);
  rec->CurrURLIco = rec->URLIco;
  ShowURLIco(rec->URLIco);
  ShowPageURLTxt(shown.URL);
  rec->Tab->SetDrawTabState(bsTabUp);
  URLPageControl->SetActivePage(rec->Sheet.get());
}

void TMainFrm::leftmovebtnClick(vcl::TObject*) {
  if (m_LeftTabPos > 0) {
    --m_LeftTabPos;
    SetTabPostion();
  } else {
    leftmovebtn->SetEnabled(false);
  }
}

void TMainFrm::rightmovebtnClick(vcl::TObject*) {
  const int n = m_TabList.Count();
  if (m_MaxTabCount + m_LeftTabPos == n) {
    rightmovebtn->SetEnabled(false);
  } else if (n - 1 >= m_MaxTabCount + m_LeftTabPos) {
    ++m_LeftTabPos;
    SetTabPostion();
  }
}

// ---- switching and closing -------------------------------------------------------------------

void TMainFrm::ClickTab(vcl::TObject* Sender) {
  auto* btn = dynamic_cast<TLumoSkinTabButton*>(Sender);
  int pos = -1;
  PTabRecord rec = btn ? FindTab(btn->TabID(), pos) : nullptr;
  if (rec) rtl::TraceStep("switch-click", rec->TabID);
  if (rec) {
    const TShownState shown = ShownState(m_TabListCS, *rec);
    SetCaptionText(rtl::Trim(shown.Caption).empty() ? std::string(SHELL_CAPTION) : shown.Caption);
    ShowURLTxt(shown.URL);
    StatusBarLabel->SetCaption(shown.Status);
    ShowURLIco(rec->URLIco);
    // The page host reports back and forward only when they change: the clicked tab's own
    // state goes on the buttons now.
    backbtn->SetEnabled(shown.Back);
    forwardbtn->SetEnabled(shown.Forward);
    m_HotTabPos = pos;
    rec->Tab->SetDrawTabState(bsTabUp);
    rec->ProcessShow = true;
    // 4. The tab shown until now is the other one still up; none when this one was shown.
    for (int i = 0; i < m_TabList.Count(); ++i) {
      PTabRecord other = TabAt(i);
      if (other == rec || other->Tab->DrawTabState() != bsTabUp) continue;
      other->ProcessShow = false;
      other->Tab->SetDrawTabState(bsTabDown);
      SetBackPanel(rec, other);
      break;
    }
  }
  SetCaptionPos();
}

void TMainFrm::OnCloseTab(vcl::TObject*, int TabID) {
  // The button must outlive the mouse event that closed it: the close runs from the queue.
  vcl::PostMessage(Handle(), WM_MSG_CLOSEBR, vcl::WPARAM(TabID));
}

void TMainFrm::CloseAllTab() {
  for (int i = m_TabList.Count() - 1; i >= 0; --i)
    vcl::PostMessage(Handle(), WM_MSG_CLOSEBR, vcl::WPARAM(TabAt(i)->TabID));
}

void TMainFrm::MsgCloseBr(vcl::TMessage& Msg) {
  const int tabID = int(int32_t(Msg.WParam));
  int pos = -1;
  PTabRecord rec = FindTab(tabID, pos);
  if (!rec) return;
  // A web page may hold what the user typed: the page host asks it first, and the close goes
  // on when it answers that the page may go.
  if (!rec->bClose && !rec->bMayClose && rec->TabType == tttURL && m_Link && m_bReLogin && !m_HostStarting) {
    if (!std::exchange(rec->bAskingClose, true)) m_Link->IPC_AskClose(tabID);
    return;
  }
  rec->Tab->bClose = true;
  if (m_TabList.Count() > 1) {
    if (rec->bClose) return;
    rec->bClose = true;
    if (m_Link) m_Link->IPC_CloseBr(tabID);
    DelTab(rec);
    m_FreeHeapDue = true;
    const int n = m_TabList.Count();
    // A tab left of the one on show: that one stays on show, a place further left. The one on
    // show itself: the tab that moved into its place becomes hot; past the end, the last.
    if (pos < m_HotTabPos) --m_HotTabPos;
    if (m_HotTabPos > n - 1) m_HotTabPos = n - 1;
    if (m_LeftTabPos > 0 && n - 1 < m_LeftTabPos + m_MaxTabCount) --m_LeftTabPos;
    KeepHotTabInView();
    SetTabPostion();
  } else {
    // The last tab ends the page host; the tab stays until the new one logs in.
    if (rec->bClose) return;
    rec->bClose = true;
    // While a page host that replaces a lost one starts, the last tab's close only means that
    // it comes up with a start tab.
    if (m_RecreateTabs) {
      m_RecreateTabs = false;
      return;
    }
    if (m_Link) m_Link->IPC_Close(tabID);
    StartBr(m_CurrTabID + 1);
  }
}

void TMainFrm::MsgCloseAnswer(vcl::TMessage& Msg) {
  const int tabID = int(int32_t(Msg.WParam));
  const bool close = Msg.LParam != 0;
  rtl::Trace("close-answer", tabID, close ? "close" : "stay");
  if (tabID == 0) {
    if (!std::exchange(m_AskingWindowClose, false)) return;
    if (!close) return;  // the window stays, with every tab
    m_WindowMayClose = true;
    Close();
    return;
  }
  int pos = -1;
  PTabRecord rec = FindTab(tabID, pos);
  if (!rec || !std::exchange(rec->bAskingClose, false) || !close) return;
  rec->bMayClose = true;
  vcl::PostMessage(Handle(), WM_MSG_CLOSEBR, vcl::WPARAM(tabID));
}

bool TMainFrm::CloseQueryPages() {
  if (m_Fatal || m_WindowMayClose || !m_Link || !m_bReLogin || m_HostStarting) return true;
  bool pages = false;
  for (int i = 0; i < m_TabList.Count(); ++i) pages = pages || TabAt(i)->TabType == tttURL;
  if (!pages) return true;
  if (!std::exchange(m_AskingWindowClose, true)) m_Link->IPC_AskClose(0);
  return false;
}

// ---- a lost page host ---------------------------------------------------------------------------

void TMainFrm::MsgHostLost(vcl::TMessage& Msg) {
  if (m_Fatal || m_bClose) return;
  const bool beforeLogin = Msg.WParam == HOSTLOST_BEFORE_LOGIN;
  if (beforeLogin) {
    // The page host being started died before its login: started again at once rather than
    // waited for until the login time-out. A notice of an earlier start is stale.
    if (!m_HostStarting || static_cast<uint32_t>(Msg.LParam) != m_HostStarts) return;
  } else if (m_HostStarting || !m_bReLogin) {
    // The end of a logged-in host while another starts: its predecessor's, which the last tab's
    // close asked for, or the one whose loss started this one.
    return;
  }
  rtl::Trace("page-host-lost", 0,
             beforeLogin ? "before-login" : Msg.WParam == HOSTLOST_PROCESS ? "process" : "link");
  // Closes the lost host was asking about: no page is left to hold them.
  if (!beforeLogin) {
    if (std::exchange(m_AskingWindowClose, false)) {
      m_WindowMayClose = true;
      Close();
      return;
    }
    for (int i = 0; i < m_TabList.Count(); ++i)
      if (PTabRecord rec = TabAt(i); std::exchange(rec->bAskingClose, false)) {
        rec->bMayClose = true;
        vcl::PostMessage(Handle(), WM_MSG_CLOSEBR, vcl::WPARAM(rec->TabID));
      }
  }
  const uint64_t now = vcl::Application ? vcl::Application->Now() : 0;
  std::erase_if(m_HostLosses, [now](uint64_t t) { return now - t >= kHostLossWindowMs; });
  m_HostLosses.push_back(now);
  if (m_HostLosses.size() >= kMaxHostLosses) {
    Fatal(kSkiffLostText);
    return;
  }
  // A restart before the login keeps what that login is to do (first tabs, the tabs of a lost
  // host, or the start tab after the last tab closed).
  if (!beforeLogin) m_RecreateTabs = true;
  StartBr(m_CurrTabID + 1);
}

void TMainFrm::RecreateTabs() {
  struct TOpenTab {
    std::string URL;
    TBrType Type;
  };
  std::vector<TOpenTab> open;
  // The tab on show, or when it was closing the one that would have taken its place.
  size_t hot = 0;
  for (int i = 0; i < m_TabList.Count(); ++i) {
    PTabRecord rec = TabAt(i);
    if (rec->bClose) continue;
    if (i < m_HotTabPos) ++hot;
    std::string url;
    {
      rtl::TLockGuard lock(m_TabListCS);
      if (rec->TabType == tttURL) url = rec->URL;
    }
    open.push_back({url, rec->TabType});
  }
  const int left = m_LeftTabPos;
  ClearTab();
  if (open.empty()) open.push_back({"", tttStart});
  hot = std::min(hot, open.size() - 1);
  // Every one, in order, with new TabIDs: the page host's new windows may have taken the strip
  // past its capacity, and none of them may be lost. The one on show is on show again, and the
  // strip scrolled as it was.
  for (size_t i = 0; i < open.size(); ++i) NewTab(open[i].URL, open[i].Type, i == hot, false);
  const int n = m_TabList.Count();
  m_HotTabPos = int(hot);
  m_LeftTabPos = std::clamp(left, 0, std::max(0, n - int(m_MaxTabCount)));
  SetTabPostion();
}

void TMainFrm::KeepHotTabInView() {
  m_LeftTabPos = FitLeftTabPos(m_TabList.Count(), m_LeftTabPos, m_HotTabPos, m_MaxTabCount);
}

// ---- page-host events --------------------------------------------------------------------------

void TMainFrm::MsgFrm(vcl::TMessage& Msg) {
  std::unique_ptr<TFrmBatch> batch = Msg.TakeBlock<TFrmBatch>();
  if (!batch) return;
  for (const TFrmBuffer& node : *batch) {
    const int tabID = node.pOutpacket.TabID;
    switch (node.pOutpacket.MainMsg) {
      case IPC_URLTitle:
        MsgTitle(tabID);
        break;
      case IPC_URLStatusBar:
        MsgStatusBar(tabID);
        break;
      case IPC_URLAddress:
        MsgAddress(tabID);
        break;
      case IPC_ToolBarBack:
        MsgToolBarBack(tabID);
        break;
      case IPC_ToolBarForward:
        MsgToolBarForward(tabID);
        break;
      case IPC_DownloadComplete:
        MsgDownloadComplete(tabID);
        break;
      case IPC_StartURL:
        MsgStartURL(tabID);
        break;
      default:
        break;  // progress (206) and the rest show nothing
    }
  }
}

void TMainFrm::MsgTitle(int iTabID) {
  int pos = -1;
  PTabRecord rec = FindTab(iTabID, pos);
  if (!rec) return;
  std::string text, caption, url;
  bool standIn = false;
  {
    rtl::TLockGuard lock(m_TabListCS);
    text = rec->TabText;
    caption = rec->Caption;
    url = rec->URL;
    standIn = rec->TitleStandIn;
  }
  if (rec->Tab->bClose) return;
  rec->Tab->SetTabText(text);
  rec->Tab->SetShowHint(true);
  rec->Tab->SetHint(text);
  rtl::Trace("title", iTabID, text);
  if (pos == m_HotTabPos) {
    SetCaptionText(caption);
    SetCaptionPos();
    // Only the page's own title: the address standing in for it would make the page known by
    // its address, and its real title could never be recorded.
    if (!standIn) SaveURL(text, url);
  }
}

void TMainFrm::MsgStatusBar(int iTabID) {
  int pos = -1;
  PTabRecord rec = FindTab(iTabID, pos);
  if (!rec || pos != m_HotTabPos) return;
  std::string status;
  {
    rtl::TLockGuard lock(m_TabListCS);
    status = rec->TabBarText;
  }
  if (!rtl::Trim(status).empty()) StatusBarLabel->SetCaption(status);
}

void TMainFrm::MsgAddress(int iTabID) {
  int pos = -1;
  PTabRecord rec = FindTab(iTabID, pos);
  if (!rec || pos != m_HotTabPos) return;
  std::string url;
  {
    rtl::TLockGuard lock(m_TabListCS);
    url = rec->URL;
  }
  rtl::Trace("address", iTabID, url);
  ShowPageURLTxt(url);
}

void TMainFrm::MsgToolBarBack(int iTabID) {
  int pos = -1;
  if (FindTab(iTabID, pos) && pos == m_HotTabPos) SetShowTabInfo();
}

void TMainFrm::MsgToolBarForward(int iTabID) {
  int pos = -1;
  if (FindTab(iTabID, pos) && pos == m_HotTabPos) SetShowTabInfo();
}

void TMainFrm::MsgStartURL(int iTabID) {
  // A load the page began by itself (a link, a key of its own): the tab spins as after the
  // shell's own buttons, until the load is complete.
  int pos = -1;
  if (PTabRecord rec = FindTab(iTabID, pos)) SettabIco(rec, false);
}

void TMainFrm::MsgDownloadComplete(int iTabID) {
  int pos = -1;
  PTabRecord rec = FindTab(iTabID, pos);
  if (!rec) return;
  SettabIco(rec, true);
  m_FreeHeapDue = true;
  // Kept in the tab's record too: shown again, a loaded tab says it is done, never the last text
  // of its load (a server it was waiting for).
  {
    rtl::TLockGuard lock(m_TabListCS);
    rec->TabBarText = "完成";
  }
  if (pos == m_HotTabPos) StatusBarLabel->SetCaption("完成");
  rtl::Trace("download-complete", iTabID);
}

void TMainFrm::SettabIco(PTabRecord pTab, bool bComplete) {
  {
    rtl::TLockGuard lock(m_TabListCS);
    pTab->ProgressComplete = bComplete;
  }
  pTab->Tab->SetDrawURLIco(bComplete ? tisURLIco : tisTurn);
}

std::string TMainFrm::SaveURLIco(int iTabID, const std::string& sURL) {
  const std::string url = rtl::Trim(sURL);
  if (url.empty()) return {};
  const std::string folder = IcoCacheFolder(m_ProgramFolder);
  if (!rtl::DirectoryExists(folder)) rtl::CreateDir(folder);
  const std::string path = FaviconPath(folder, url);
  if (path.empty()) return {};
  if (rtl::FileExists(path)) return path;
  // Only a web address with a host goes to the service: about:, file: and javascript: names
  // must not leave the machine. A typed address without a scheme is the web address the page
  // host loads for it.
  const std::string address = rtl::NormalizeAddress(url);
  if (!os::IsWebURL(address)) return {};
  const std::string host = FaviconAddressHost(address);
  if (host.empty()) return {};
  // Queued on every lookup that finds no file, also while one for the host is pending.
  DownloadIco(iTabID, m_FaviconService + "/s2/favicons?domain=" + PercentEncodeUtf8(host), path);
  return {};
}

void TMainFrm::DownloadIco(int iTabID, const std::string& sURLIco, const std::string& sFilaPath) {
  if (!g_DownloadThread) return;
  const std::string text = MakeIcoJobText(iTabID, sURLIco, sFilaPath);
  g_DownloadThread->AddQueue(MakeOutPacketed(DOWN_Ico, 0, SIGN_SELF), text.data(), int32_t(text.size()));
}

void TMainFrm::MsgDownloadIco(vcl::TMessage& Msg) {
  std::unique_ptr<TDownloadIcoBlock> block = Msg.TakeBlock<TDownloadIcoBlock>();
  if (!block) return;
  int pos = -1;
  // A tab closed meanwhile: nothing to record. Nothing is redrawn now: the tab shows it when
  // its page has loaded, the address bar when the tab is shown again.
  if (PTabRecord rec = FindTab(block->TabID, pos)) rec->URLIco = block->SaveFilePath;
  rtl::Trace("favicon-saved", block->TabID, block->SaveFilePath);
}

void TMainFrm::MsgNewUrl(vcl::TMessage& Msg) {
  // Sent: the block stays the pump's; copy the address out.
  const auto* block = reinterpret_cast<const TURLBlock*>(Msg.WParam);
  if (!block) return;
  const std::string url = rtl::ReadUtf16Field(block->URL, IPC_TEXT_FIELD_UNITS);
  rtl::Trace("new-url", 0, url);
  // Never refused. With "new tabs behind" (npCurr) the page's tab opens behind the hot one;
  // otherwise it becomes hot.
  bool behind;
  {
    rtl::TLockGuard lock(m_TabListCS);
    behind = m_Config.NewPage == npCurr;
  }
  if (behind)
    NewTab(url, tttURL, false, false);
  else
    NewTab(url, tttURL, true, true);
  Msg.Result = 1;
}

void TMainFrm::MsgStartNewURL(vcl::TMessage& Msg) {
  std::unique_ptr<TURLBlock> block = Msg.TakeBlock<TURLBlock>();
  if (!block) return;
  const int tabID = block->TabID;
  const std::string url = rtl::ReadUtf16Field(block->URL, IPC_TEXT_FIELD_UNITS);
  block.reset();
  int pos = -1;
  PTabRecord rec = FindTab(tabID, pos);
  if (!rec) return;
  bool complete;
  {
    rtl::TLockGuard lock(m_TabListCS);
    rec->URL = url;
    rec->TabText.clear();
    complete = rec->ProgressComplete;
  }
  rec->TabType = tttURL;
  rec->URLIco = SaveURLIco(tabID, url);
  rec->CurrURLIco = rec->URLIco;
  ShowURLIco(rec->URLIco);
  rec->Tab->SetURL(url);
  SettabIco(rec, complete);
  ShowURLTxt(url);
}

void TMainFrm::URLPanelResize(vcl::TObject* Sender) {
  auto* sheet = dynamic_cast<vcl::TEmbedSocket*>(Sender);
  if (!sheet) return;
  int pos = -1;
  if (!FindTab(int(sheet->Tag), pos)) return;
  m_URLWidth = sheet->Width();
  m_URLHeight = sheet->Height();
  if (m_Link) m_Link->IPC_Move(int32_t(sheet->Tag), 0, 0, m_URLWidth, m_URLHeight);
}

void TMainFrm::TurnURLIco() {
  const int n = m_TabList.Count();
  bool busy = false;
  for (int i = 0; i < n; ++i) {
    PTabRecord rec = TabAt(i);
    bool complete;
    {
      rtl::TLockGuard lock(m_TabListCS);
      complete = rec->ProgressComplete;
    }
    if (!complete) rec->Tab->TurnIcoIdx();
    busy = busy || !complete;
  }
  // Once the loads are over, what they and start-up freed goes back to the system (a few MiB
  // of the shell's heap); while pages load it would soon be taken again.
  if (m_FreeHeapDue && !busy) {
    m_FreeHeapDue = false;
    ++m_FreeHeapReturns;
    rtl::ReturnFreeHeap();
  }
}
