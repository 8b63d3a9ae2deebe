// TMainFrm: the URL history (memory, indexes and Recent.ini) and clearing it with the page
// host's web cache.
#include <cstdio>
#include <cstring>
#include <utility>
#include <string>
#include <vector>

#include "platform/os/Folders.h"
#include "platform/rtl/SafeFile.h"
#include "platform/rtl/Strings.h"
#include "platform/rtl/WebAddress.h"
#include "platform/rtl/System.h"
#include "platform/rtl/Trace.h"
#include "shell/uAddressFrm.h"
#include "shell/uMainFrm.h"
#include "shell/uHistoryWriter.h"
#include "shell/uShellMessage.h"

// ---- the list and its indexes ---------------------------------------------------------------

std::string TMainFrm::HistoryFilePath() const { return rtl::PathJoin(m_ProgramFolder, g_HistoryFile); }

bool TMainFrm::FindURL(const std::string& sTitle, const std::string& sAddr) {
  return HistoryKnows(m_URLTitleHash, m_URLAddrHash, sTitle, sAddr);
}

PHistoryItem TMainFrm::AddHistoryItem(std::unique_ptr<THistoryItem> item) {
  PHistoryItem p = item.release();
  m_URLList.Add(p);
  IndexHistoryItem(m_URLTitleHash, m_URLAddrHash, p);
  return p;
}

void TMainFrm::DelHistoryItem(PHistoryItem item) {
  void* found = nullptr;
  if (m_URLAddrHash.Find(item->sURL, found) && found == item) m_URLAddrHash.Delete(item->sURL);
  if (m_URLTitleHash.Find(item->sTitle, found) && found == item) m_URLTitleHash.Delete(item->sTitle);
  m_URLList.Remove(item);  // disposes it
}

// ---- the file ----------------------------------------------------------------------------------

void TMainFrm::LoadURLList() {
  // 1. A load under way is given up: this one replaces it.
  m_HistoryLoader.reset();
  m_HistoryRemovedWhileLoading.clear();
  m_HistoryClearedWhileLoading = false;
  m_URLTitleHash.Clear();
  m_URLAddrHash.Clear();
  m_URLList.Clear();
  // 2. and 3.
  TakeLoadedHistory(LoadHistoryFile(HistoryFilePath()));
}

void TMainFrm::StartLoadURLList() {
  m_HistoryLoader.reset();
  m_HistoryRemovedWhileLoading.clear();
  m_HistoryClearedWhileLoading = false;
  m_URLTitleHash.Clear();
  m_URLAddrHash.Clear();
  m_URLList.Clear();
  const vcl::HWND wnd = Handle();
  m_HistoryLoader = std::make_unique<THistoryLoader>(
      HistoryFilePath(), [wnd] { vcl::PostMessage(wnd, WM_MSG_HISTORYLOADED, 0, 0); }, m_Options.BeforeHistoryRead);
}

void TMainFrm::MsgHistoryLoaded() {
  // A load given up or already taken has nothing more to give.
  if (m_HistoryLoader && m_HistoryLoader->Done()) FinishHistoryLoad();
}

void TMainFrm::FinishHistoryLoad() {
  if (!m_HistoryLoader) return;
  THistoryLoad load = m_HistoryLoader->Take();
  m_HistoryLoader.reset();
  TakeLoadedHistory(std::move(load));
}

void TMainFrm::TakeLoadedHistory(THistoryLoad load) {
  // What the run recorded while the file was read, in order; the entries read come before it.
  std::vector<std::pair<std::string, std::string>> recorded;
  ForEachHistoryItem(m_URLList, [&](PHistoryItem p) { recorded.emplace_back(p->sTitle, p->sURL); });
  m_URLTitleHash.Clear();
  m_URLAddrHash.Clear();
  m_URLList.Clear();
  const bool cleared = m_HistoryClearedWhileLoading;
  const std::vector<std::string> removed = std::move(m_HistoryRemovedWhileLoading);
  m_HistoryRemovedWhileLoading.clear();
  m_HistoryClearedWhileLoading = false;
  if (load.State == THistoryLoad::TState::Unreadable) {
    // The user's file stays as it is for the run: the history lives in memory only.
    m_HistoryUnreadable = true;
    std::fprintf(stderr, "Qelm: %s cannot be read (%s); the history of this run is not saved\n",
                 HistoryFilePath().c_str(), std::strerror(load.Error));
    rtl::Trace("history-unreadable", load.Error);
  }
  std::string text;
  bool rewrite = true;
  if (load.State == THistoryLoad::TState::Read && !cleared) {
    // A page removed meanwhile goes from the entries read too (it may have been there under
    // another title: the run's entry stood in for it).
    bool dropped = false;
    for (const std::string& url : removed) {
      void* found = nullptr;
      if (!load.Addresses.Find(url, found)) continue;
      const auto item = static_cast<PHistoryItem>(found);
      load.Addresses.Delete(item->sURL);
      if (load.Titles.Find(item->sTitle, found) && found == item) load.Titles.Delete(item->sTitle);
      for (auto& owned : load.Items)
        if (owned.get() == item) owned.reset();
      dropped = true;
    }
    m_URLTitleHash = std::move(load.Titles);
    m_URLAddrHash = std::move(load.Addresses);
    for (auto& item : load.Items)
      if (item) m_URLList.Add(item.release());
    rewrite = load.Rewrite || dropped;
    text = dropped ? FormatURLList() : std::move(load.Text);
  }
  // The run's pages after them, unless one read names them already (it came first).
  std::string added;
  for (const auto& [title, url] : recorded) {
    std::unique_ptr<THistoryItem> item = MakeHistoryItem(title, url);
    if (FindURL(item->sTitle, item->sURL)) continue;
    added += FormatHistoryEntry(*AddHistoryItem(std::move(item)));
  }
  rtl::Trace("history-loaded", m_URLList.Count());
  THistoryWriter* writer = HistoryWriter();
  if (!writer) return;
  if (load.State == THistoryLoad::TState::Read && !rewrite) {
    writer->Reset(std::move(text));
  } else if (load.State == THistoryLoad::TState::Missing && !cleared && rtl::CreateEmptyFile(HistoryFilePath())) {
    writer->Reset(std::string());
  } else {
    // Drops duplicates and sections without an address from the file (or writes the clear).
    writer->Replace(std::move(text));
  }
  if (!added.empty()) writer->Append(added);
}

std::string TMainFrm::FormatURLList() {
  std::vector<const THistoryItem*> items;
  items.reserve(size_t(m_URLList.Count()));
  ForEachHistoryItem(m_URLList, [&](PHistoryItem p) { items.push_back(p); });
  return FormatHistoryText(items);
}

void TMainFrm::SetURLIni() {
  if (THistoryWriter* writer = HistoryWriter()) writer->Replace(FormatURLList());
}

THistoryWriter* TMainFrm::HistoryWriter() {
  if (m_HistoryLoader || m_HistoryUnreadable) return nullptr;
  const std::string path = HistoryFilePath();
  if (!m_HistoryWriter || m_HistoryWriter->Path() != path) {
    m_HistoryWriter.reset();  // writes what the old file still waits for
    const vcl::HWND wnd = Handle();
    m_HistoryWriter = std::make_unique<THistoryWriter>(
        path, m_Options.HistoryGatherMs,
        [wnd](int error) { vcl::PostMessage(wnd, WM_MSG_HISTORYFAILED, vcl::WPARAM(error), 0); },
        [wnd] { vcl::PostMessage(wnd, WM_MSG_HISTORYFAILED, 0, 1); });
  }
  return m_HistoryWriter.get();
}

bool TMainFrm::FlushHistory() {
  // No writer yet: nothing waits, unless the file is still being read or could not be read.
  if (!m_HistoryWriter && !HistoryLoading()) return !m_HistoryUnreadable;
  THistoryWriter* writer = HistoryWriter();
  return writer && writer->Flush();
}

void TMainFrm::MsgHistoryFailed(vcl::TMessage& Msg) {
  if (Msg.LParam == 1) {
    rtl::Trace("history-saved-again", 0);
    return;
  }
  const std::string reason = rtl::WriteErrorText(int(Msg.WParam));
  rtl::Trace("history-save-failed", 0, reason);
  TellUser(std::string(kHistorySaveFailedText) + "（" + reason + "）。" + kKeptForNextSaveText);
}

void TMainFrm::SaveURL(const std::string& sTitle, const std::string& sURL) {
  if (rtl::Trim(sTitle).empty() || rtl::Trim(sURL).empty()) return;
  // A script is no page: chosen later from the suggestions it would run in whatever page is on show.
  if (rtl::IsScriptAddress(sURL)) return;
  std::unique_ptr<THistoryItem> item = MakeHistoryItem(sTitle, sURL);
  if (FindURL(item->sTitle, item->sURL)) return;
  // The new entry goes last in the list and so in the file; the writer gathers the visits.
  // While the file is read the entry waits in memory: the load's end writes it after them.
  const PHistoryItem p = AddHistoryItem(std::move(item));
  if (THistoryWriter* writer = HistoryWriter()) writer->Append(FormatHistoryEntry(*p));
}

bool TMainFrm::DelURL(const std::string& sURL) {
  if (HistoryLoading()) m_HistoryRemovedWhileLoading.push_back(sURL);
  void* found = nullptr;
  if (!m_URLAddrHash.Find(sURL, found)) return false;
  DelHistoryItem(static_cast<PHistoryItem>(found));
  SetURLIni();
  return true;
}

bool TMainFrm::DelURLEntry(const std::string& sTitle, const std::string& sURL) {
  // The address names at most one entry; it must carry this title too.
  void* found = nullptr;
  if (!m_URLAddrHash.Find(sURL, found) || static_cast<PHistoryItem>(found)->sTitle != sTitle) return false;
  if (HistoryLoading()) m_HistoryRemovedWhileLoading.push_back(sURL);
  DelHistoryItem(static_cast<PHistoryItem>(found));
  SetURLIni();
  return true;
}

void TMainFrm::ClearURL() {
  if (HistoryLoading()) {
    // The entries still being read go too when they come.
    m_HistoryClearedWhileLoading = true;
    m_HistoryRemovedWhileLoading.clear();
  } else if (THistoryWriter* writer = HistoryWriter()) {
    writer->Replace(std::string());
  }
  m_URLTitleHash.Clear();
  m_URLAddrHash.Clear();
  m_URLList.Clear();
}

void TMainFrm::ClearHistory() {
  // The page host's cache, not its cookies (WebData); links inside it are removed, not followed.
  const std::string cache = rtl::PathJoin(m_ProgramFolder, rtl::kWebCacheFolderName);
  if (!os::EmptyFolder(cache)) std::fprintf(stderr, "Qelm: %s could not be emptied whole\n", cache.c_str());
  HideAddressWindow();
  ClearURL();
  Prompt(kHistoryClearedText);
}

void TMainFrm::Prompt(const std::string& text) { ShowPrompt(text); }

// ---- suggestions -------------------------------------------------------------------------------

void TMainFrm::HideAddressWindow() {
  if (m_AddressFrm) m_AddressFrm->HideList();
}

void TMainFrm::CreateAddressWindow() {
  if (m_AddressFrm) return;
  m_AddressFrm = std::make_unique<TAddressFrm>(*this);
  m_AddressFrm->SetOwnerForm(this);
  g_AddressFrm = m_AddressFrm.get();
}

void TMainFrm::ShowAddress(TDoubleList* pShowList, bool bShow) {
  // 2.
  if (!pShowList || !bShow) {
    HideAddressWindow();
    return;
  }
  // 1.
  if (m_AddressFrm && m_AddressFrm->Visible() && !m_AddressFrm->isReShow(*pShowList)) return;
  bAddressState = true;
  CreateAddressWindow();
  TAddressFrm& frm = *m_AddressFrm;
  frm.SetShowList(*pShowList);
  frm.SetItem();
  const vcl::TPoint corner = urlframe->ClientToScreen({0, urlframe->Height()});
  frm.FShowX = corner.X;
  frm.FShowY = corner.Y;
  frm.FShowWidth = urlframe->Width();
  frm.ShowList();
  URLEdt->SetFocus();
  rtl::Trace("suggestions", frm.m_ShowList.Count(),
             rtl::IntToStr(frm.Left()) + " " + rtl::IntToStr(frm.Top()) + " " + rtl::IntToStr(frm.Width()) + " " +
                 rtl::IntToStr(frm.Height()));
}

void TMainFrm::TestingAddressFrm(int X, int Y) {
  // Edges included, on both rectangles.
  auto inside = [X, Y](const vcl::TControl& c, vcl::TPoint origin) {
    return X >= origin.X && X <= origin.X + c.Width() && Y >= origin.Y && Y <= origin.Y + c.Height();
  };
  if (m_AddressFrm && m_AddressFrm->Visible() && inside(*m_AddressFrm, {m_AddressFrm->Left(), m_AddressFrm->Top()}))
    return;
  if (dropdownbtn && inside(*dropdownbtn, dropdownbtn->ClientToScreen({0, 0}))) return;
  bAddressState = false;
  HideAddressWindow();
}

void TMainFrm::MsgSelectURL(vcl::TMessage& Msg) {
  std::unique_ptr<THistoryBlock> block = Msg.TakeBlock<THistoryBlock>();
  if (!block) return;
  ShowURLTxt(HistoryBlockURL(*block));
  gobtnClick(URLEdt);
}

void TMainFrm::MsgSelectURLKey(vcl::TMessage& Msg) {
  std::unique_ptr<THistoryBlock> block = Msg.TakeBlock<THistoryBlock>();
  if (!block) return;
  ShowURLTxt(HistoryBlockURL(*block));
  URLEdt->SetSelStart(int(URLEdt->Chars().size()));
}

