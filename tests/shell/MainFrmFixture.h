// The main window on the headless backend with a recording link in place of the pump: the
// fixture the main window's test files share.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <initializer_list>
#include <memory>
#include <thread>
#include <string>
#include <vector>

#include "FakeSkiffLink.h"
#include "controls/FaviconFile.h"
#include "platform/rtl/System.h"
#include "platform/rtl/TextFields.h"
#include "platform/rtl/Trace.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Headless.h"
#include "shell/uMainFrm.h"
#include "skin/uSkinControl.h"
#include "support/TestSkin.h"

namespace hl = vcl::headless;

inline std::string ShippedSkin() { return std::string(QELM_SOURCE_DIR) + "/assets/Skin/Default"; }

// A link whose own thread, like the pump's, asks the window for a new tab with the sent $2BD8
// and waits for the answer; like the pump, it joins that thread when it is destroyed.
class TWaitingLink : public TFakeSkiffLink {
 public:
  TWaitingLink(std::vector<std::string>& log, IShellWindow& window, std::atomic<intptr_t>& result)
      : TFakeSkiffLink(log), m_Window(window), m_Result(result) {}
  ~TWaitingLink() override {
    if (m_Thread.joinable()) m_Thread.join();
  }
  void SendNewUrl(const std::string& url) {
    m_Thread = std::thread([this, url] {
      auto block = std::make_unique<TURLBlock>();
      rtl::FillUtf16Field(block->URL, IPC_TEXT_FIELD_UNITS, url);
      m_Result = m_Window.SendURLBlock(WM_IPC_NEWURL, std::move(block));
    });
  }

 private:
  IShellWindow& m_Window;
  std::atomic<intptr_t>& m_Result;
  std::thread m_Thread;
};

class MainFrmTest : public ::testing::Test {
 protected:
  MainFrmTest() { testsupport::WriteTextFile(rtl::PathJoin(folder.Path(), "Skiff"), "#!/bin/sh\n"); }
  ~MainFrmTest() override {
    frm.reset();
    g_SkinControl.reset();
  }

  // Creates the window and runs its start-up; args are the command line after the program.
  TMainFrm& Start(std::vector<std::string> args = {}) {
    TMainFrmOptions o;
    o.ProgramFolder = folder.Path();
    o.FaviconService = "http://127.0.0.1:9";  // no favicon leaves the machine
    o.SkinFolder = skinFolder;
    o.Args = std::move(args);
    if (makeLink) {
      o.LinkFactory = makeLink;
    } else {
      o.LinkFactory = [this](IShellWindow&) {
        auto link = std::make_unique<TFakeSkiffLink>(log);
        fake = link.get();
        // As a page host whose pages ask nothing: the close goes on at once.
        link->OnAskClose = [this](int32_t tab) {
          if (!holdCloseAnswers) vcl::PostMessage(frm->Handle(), WM_IPC_CLOSEANSWER, vcl::WPARAM(tab), 1);
        };
        return std::unique_ptr<ISkiffLink>(std::move(link));
      };
    }
    o.OnFatal = [this](const std::string& text) { fatal.push_back(text); };
    frm = std::make_unique<TMainFrm>(std::move(o));
    frm->FormCreate();
    // The history is read on a thread of its own: in before the test goes on.
    frm->FinishHistoryLoad();
    hl::ProcessMessages();
    return *frm;
  }

  void Login() {
    vcl::PostMessage(frm->Handle(), WM_IPC_LOGIN, 0, 0);
    hl::ProcessMessages();
  }

  // The commands since the last call, without the resizes.
  std::vector<std::string> Commands() {
    std::vector<std::string> out;
    for (auto& l : log)
      if (l.rfind("Move ", 0) != 0) out.push_back(l);
    log.clear();
    return out;
  }

  void SetWidthFor800() {
    // The shipped skin's strip takes 90 pixels besides the tabs.
    frm->SetBounds(frm->Left(), frm->Top(), 890, 600);
    hl::ProcessMessages();
  }

  void CloseTab(int tabID) {
    vcl::PostMessage(frm->Handle(), WM_MSG_CLOSEBR, vcl::WPARAM(tabID));
    hl::ProcessMessages();
  }

  void NewUrlFromPageHost(const std::string& url) {
    TURLBlock block;
    rtl::FillUtf16Field(block.URL, IPC_TEXT_FIELD_UNITS, url);
    vcl::SendMessage(frm->Handle(), WM_IPC_NEWURL, reinterpret_cast<vcl::WPARAM>(&block), 0);
    hl::ProcessMessages();
  }

  void Notify(uint16_t mainMsg, int tabID) {
    auto batch = std::make_unique<TFrmBatch>();
    TFrmBuffer b;
    b.pOutpacket = MakeOutPacketed(mainMsg, tabID);
    batch->push_back(b);
    frm->PostFrmBatch(WM_IPC_FRM, std::move(batch));
    hl::ProcessMessages();
  }

  std::vector<int> TabIDs() {
    std::vector<int> ids;
    for (int i = 0; i < frm->TabCount(); ++i) ids.push_back(frm->TabAt(i)->TabID);
    return ids;
  }

  int HotTabID() { return frm->TabAt(frm->m_HotTabPos)->TabID; }

  // What the address bar's icon and the back and forward buttons show: the icon's width (the
  // test's icons differ in size), 0 for none.
  struct TShown {
    int Icon;
    bool Back, Forward;
    bool operator==(const TShown&) const = default;
  };
  TShown Shown() {
    const IGPBitmap icon = frm->URLIcoImg->Picture();
    return {icon ? icon->GetWidth() : 0, frm->backbtn->Enabled(), frm->forwardbtn->Enabled()};
  }

  // The page host reports a tab's back and forward state (it does so only on a change).
  void ReportsBackForward(int tabID, bool back, bool forward) {
    {
      rtl::TLockGuard lock(frm->TabListCS());
      auto* rec = frm->FindTab(tabID);
      rec->bBack = back;
      rec->bForward = forward;
    }
    Notify(IPC_ToolBarBack, tabID);
  }

  PTabRecord Tab(int tabID) {
    int pos = -1;
    return frm->FindTab(tabID, pos);
  }

  // A square icon of that size in the test's folder.
  std::string Icon(int size) {
    const std::string path = folder.Path() + "/ico" + std::to_string(size) + ".png";
    EXPECT_TRUE(testsupport::PaintStrip(path, size, size, 1));
    return path;
  }

  void ClickTabButton(int index) {
    TLumoSkinTabButton& btn = *frm->TabAt(index)->Tab;
    const vcl::TPoint at = btn.OriginIn(nullptr);
    hl::Click(*frm, at.X + 30, at.Y + 10);
  }

  // The hot tab reports a status text.
  void StatusBarShows(TMainFrm& f, const std::string& text) {
    const int id = HotTabID();
    {
      rtl::TLockGuard lock(f.TabListCS());
      f.FindTab(id)->TabBarText = text;
    }
    Notify(IPC_URLStatusBar, id);
    ASSERT_EQ(f.StatusText(), text);
  }

  vcl::TApplication app{vcl::TBackendKind::Headless};
  testsupport::TTempProgramFolder folder;
  std::vector<std::string> log;
  std::vector<std::string> fatal;
  std::string skinFolder = ShippedSkin();
  TFakeSkiffLink* fake = nullptr;
  TSkiffLinkFactory makeLink;  // when set, in place of the recording link
  bool holdCloseAnswers = false;  // the pages' answers to a close are the test's to give
  std::unique_ptr<TMainFrm> frm;
};
