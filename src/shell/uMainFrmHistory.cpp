// TMainFrm: the URL history (memory, indexes and Recent.ini) and clearing it with the page
// host's web cache.
#include <cstdio>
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
  void* found = nullptr;
  return m_URLTitleHash.Find(sTitle, found) || m_URLAddrHash.Find(sAddr, found);
}

PHistoryItem TMainFrm::AddHistoryItem(std::unique_ptr<THistoryItem> item) {
  PHistoryItem p = item.release();
  m_URLList.Add(p);
  m_URLAddrHash.Insert(p->sURL, p);
  // A blank title is never found, so it is no key: a second untitled page must not fail the
  // insert and leave the index short of an entry.
  if (!rtl::Trim(p->sTitle).empty()) m_URLTitleHash.Insert(p->sTitle, p);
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
  // 1.
  m_URLTitleHash.Clear();
  m_URLAddrHash.Clear();
  m_URLList.Clear();
  std::string bytes;
  const bool read = rtl::ReadFileContents(HistoryFilePath(), bytes);
  if (read) {
    // 2. Each section by its own values, in file order.
    for (const THistoryRecord& r : ParseHistoryText(bytes)) {
      if (rtl::Trim(r.URL).empty()) continue;
      std::unique_ptr<THistoryItem> item = MakeHistoryItem(r.Title, r.URL);
      if (FindURL(item->sTitle, item->sURL)) continue;
      AddHistoryItem(std::move(item));
    }
  }
  // 3. Drops duplicates and sections without an address from the file. A file that holds
  // nothing to drop is not written again: every start would flush it all to disk for nothing.
  std::string text = FormatURLList();
  THistoryWriter& writer = HistoryWriter();
  if (read && bytes == text) {
    writer.Reset(std::move(text));
    return;
  }
  if (!read && text.empty() && rtl::CreateEmptyFile(HistoryFilePath())) {
    writer.Reset(std::move(text));
    return;
  }
  writer.Replace(std::move(text));
}

std::string TMainFrm::FormatURLList() {
  std::vector<const THistoryItem*> items;
  items.reserve(size_t(m_URLList.Count()));
  ForEachHistoryItem(m_URLList, [&](PHistoryItem p) { items.push_back(p); });
  return FormatHistoryText(items);
}

void TMainFrm::SetURLIni() { HistoryWriter().Replace(FormatURLList()); }

THistoryWriter& TMainFrm::HistoryWriter() {
  const std::string path = HistoryFilePath();
  if (!m_HistoryWriter || m_HistoryWriter->Path() != path) {
    m_HistoryWriter.reset();  // writes what the old file still waits for
    const vcl::HWND wnd = Handle();
    m_HistoryWriter = std::make_unique<THistoryWriter>(
        path, m_Options.HistoryGatherMs,
        [wnd](int error) { vcl::PostMessage(wnd, WM_MSG_HISTORYFAILED, vcl::WPARAM(error), 0); },
        [wnd] { vcl::PostMessage(wnd, WM_MSG_HISTORYFAILED, 0, 1); });
  }
  return *m_HistoryWriter;
}

bool TMainFrm::FlushHistory() { return !m_HistoryWriter || m_HistoryWriter->Flush(); }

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
  HistoryWriter().Append(FormatHistoryEntry(*AddHistoryItem(std::move(item))));
}

bool TMainFrm::DelURL(const std::string& sURL) {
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
  DelHistoryItem(static_cast<PHistoryItem>(found));
  SetURLIni();
  return true;
}

void TMainFrm::ClearURL() {
  HistoryWriter().Replace(std::string());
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

