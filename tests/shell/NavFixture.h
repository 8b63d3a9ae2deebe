// The main window on the headless backend with the recording link, for the address bar, the
// search box and the history: a temporary program folder with a Skiff stand-in, the shipped
// skin, prompts recorded instead of shown.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "FakeSkiffLink.h"
#include "platform/rtl/SafeFile.h"
#include "platform/rtl/Strings.h"
#include "platform/rtl/System.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Headless.h"
#include "shell/uMainFrm.h"
#include "skin/uSkinControl.h"
#include "support/TestSkin.h"

class NavFixture : public ::testing::Test {
 protected:
  NavFixture() { testsupport::WriteTextFile(rtl::PathJoin(folder.Path(), "Skiff"), "#!/bin/sh\n"); }
  ~NavFixture() override {
    frm.reset();
    g_SkinControl.reset();
  }

  static std::string ShippedSkin() { return std::string(QELM_SOURCE_DIR) + "/assets/Skin/Default"; }

  // A fresh window over the same program folder (a restart), started; with login, one tab.
  TMainFrm& Start(bool login = true) {
    frm.reset();
    TMainFrmOptions o;
    o.ProgramFolder = folder.Path();
    o.FaviconService = "http://127.0.0.1:9";  // no favicon leaves the machine
    o.SkinFolder = ShippedSkin();
    o.LinkFactory = [this](IShellWindow&) -> std::unique_ptr<ISkiffLink> {
      if (noLink) return nullptr;
      auto link = std::make_unique<TFakeSkiffLink>(log);
      fake = link.get();
      // As a page host whose pages ask nothing: the close goes on once its answer is read.
      link->OnAskClose = [this](int32_t tab) {
        vcl::PostMessage(frm->Handle(), WM_IPC_CLOSEANSWER, vcl::WPARAM(tab), 1);
      };
      return std::unique_ptr<ISkiffLink>(std::move(link));
    };
    o.OnFatal = [this](const std::string& text) { fatal.push_back(text); };
    o.OnPrompt = [this](const std::string& text) { prompts.push_back(text); };
    o.SetDefault = [this] { ++defaultRegistrations; };  // never the real desktop's
    // The history reaches the file only when a test reads it (FlushHistory), never by the clock.
    o.HistoryGatherMs = 3600 * 1000;
    o.BeforeHistoryRead = beforeHistoryRead;
    frm = std::make_unique<TMainFrm>(std::move(o));
    frm->FormCreate();
    // The history is read on a thread of its own: in before the test goes on, unless the test
    // holds the load.
    if (!beforeHistoryRead) frm->FinishHistoryLoad();
    vcl::headless::ProcessMessages();
    if (login) {
      vcl::PostMessage(frm->Handle(), WM_IPC_LOGIN, 0, 0);
      vcl::headless::ProcessMessages();
    }
    log.clear();
    return *frm;
  }

  // The commands since the last call, without the resizes.
  std::vector<std::string> Commands() {
    std::vector<std::string> out;
    for (auto& l : log)
      if (l.rfind("Move ", 0) != 0 && l.rfind("ShowHide ", 0) != 0 && l.rfind("Show2Hide ", 0) != 0)
        out.push_back(l);
    log.clear();
    return out;
  }

  int HotTabID() { return frm->TabAt(frm->m_HotTabPos)->TabID; }
  std::string Id(int tabID) const { return std::to_string(tabID); }

  // Presses and releases a button of the window at its middle.
  void ClickControl(vcl::TControl& c, vcl::TMouseButton b = vcl::mbLeft) {
    const vcl::TPoint p = c.OriginIn(frm.get());
    vcl::headless::Click(*frm, p.X + c.Width() / 2, p.Y + c.Height() / 2, b);
    vcl::headless::ProcessMessages();
  }

  std::string HistoryFile() const { return rtl::PathJoin(folder.Path(), "Recent.ini"); }
  std::string ReadHistoryFile() const {
    if (frm) frm->FlushHistory();
    std::string s;
    rtl::ReadFileContents(HistoryFile(), s);
    return rtl::GbkToUtf8(s);
  }
  void WriteHistoryFile(const std::string& utf8) const {
    rtl::ReplaceFileContents(HistoryFile(), rtl::Utf8ToGbk(utf8));
  }

  // (title, address) of every history entry, in order.
  std::vector<std::pair<std::string, std::string>> History() {
    std::vector<std::pair<std::string, std::string>> out;
    ForEachHistoryItem(frm->m_URLList, [&](PHistoryItem p) { out.emplace_back(p->sTitle, p->sURL); });
    return out;
  }

  // List, indexes and file say the same: every entry found under its own keys, nothing more,
  // and the file read back gives the list.
  void ExpectHistoryAgrees() {
    int titled = 0;
    for (auto& [title, url] : History()) {
      void* byAddr = nullptr;
      ASSERT_TRUE(frm->m_URLAddrHash.Find(url, byAddr)) << url;
      EXPECT_EQ(static_cast<PHistoryItem>(byAddr)->sURL, url);
      if (!rtl::Trim(title).empty()) {
        ++titled;
        void* byTitle = nullptr;
        ASSERT_TRUE(frm->m_URLTitleHash.Find(title, byTitle)) << title;
        EXPECT_EQ(byTitle, byAddr);
      }
    }
    EXPECT_EQ(frm->m_URLAddrHash.Count(), frm->m_URLList.Count());
    EXPECT_EQ(frm->m_URLTitleHash.Count(), titled);
    std::string bytes;
    frm->FlushHistory();
    rtl::ReadFileContents(HistoryFile(), bytes);
    std::vector<std::pair<std::string, std::string>> inFile;
    for (const THistoryRecord& r : ParseHistoryText(bytes)) inFile.emplace_back(r.Title, r.URL);
    EXPECT_EQ(inFile, History());
  }

  vcl::TApplication app{vcl::TBackendKind::Headless};
  testsupport::TTempProgramFolder folder;
  std::vector<std::string> log;
  std::vector<std::string> fatal;
  std::vector<std::string> prompts;
  int defaultRegistrations = 0;
  TFakeSkiffLink* fake = nullptr;
  bool noLink = false;  // the window runs without a link
  // Runs on the history's loader thread before it reads the file; set, Start does not wait for
  // the history.
  std::function<void()> beforeHistoryRead;
  std::unique_ptr<TMainFrm> frm;
};
