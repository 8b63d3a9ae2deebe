// A host form on the headless backend with the recording doubles: commands are posted to it
// as the link thread would post them, and the tests read what the frames, plugs, pages and the
// link were asked.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "pagehost/PageHostDoubles.h"
#include "pagehost/uMainFrm.h"
#include "pagehost/uStartFrm.h"
#include "pagehost/uURLFrm.h"
#include "platform/vcl/Headless.h"

using namespace pagehost;

class PageHostTest : public ::testing::Test {
 protected:
  // The application must exist before the form. The folder is made and filled by PrepareFolder
  // before CreateForm, because the form reads it at start-up.
  void SetUp() override {
    app = std::make_unique<vcl::TApplication>(vcl::TBackendKind::Headless);
    // mkdtemp replaces the XXXXXX in place, giving a fresh directory per test.
    char templ[] = "/tmp/pagehost-test-XXXXXX";
    ASSERT_NE(mkdtemp(templ), nullptr);
    folder = templ;
    PrepareFolder();
    TPageHostEnv env;
    env.Session = "{5E55-1011}";
    env.Port = 4000;
    env.ProgramFolder = folder;
    env.Factory = &factory;
    env.LoadSkin = false;
    // The form owns the returned link, and the fixture keeps only a raw pointer for reading its
    // recorded events.
    env.StartLink = [this](TMainFrm&, const std::string& session, int32_t port) {
      startedSession = session;
      startedPort = port;
      auto l = std::make_unique<TRecordingLink>();
      link = l.get();
      return l;
    };
    form = &app->CreateForm<TMainFrm>(std::move(env));
    ASSERT_TRUE(form->FormCreate());
    // Stores an 800×600 login reply directly, standing for a completed login so commands can be
    // handled at once.
    SetLogin(800, 600, false);
  }

  void TearDown() override {
    // The form goes with the application before the folder is removed. The error_code overload
    // keeps removal failures from throwing.
    app.reset();
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
  }

  // Files a test wants in the program folder before start-up.
  virtual void PrepareFolder() {}

  void SetLogin(int32_t w, int32_t h, bool isKillAD) {
    TIPCLoginReply reply;
    reply.W = w;
    reply.H = h;
    reply.IsKillAD = isKillAD;
    form->PageArea().StoreLogin(reply);
  }

  void Pump() { vcl::headless::ProcessMessages(); }

  void OpenURL(int32_t tab, const std::string& url, int32_t brHandle = -1) {
    // As the link thread posts it.
    auto block = std::make_unique<TOpenURLBlock>();
    block->TabID = tab;
    FillURLField(block->URL, pagehost::IPC_TEXT_FIELD_UNITS, url);
    // With no handle given, the tab's plug handle is 100 + tab, so tab 1 uses 101.
    block->BrHandle = brHandle < 0 ? 100 + tab : brHandle;
    form->PostOpenURLBlock(WM_BR_OPENURL, std::move(block));
    // Pumping handles the posted message before returning, so callers see its effects immediately.
    Pump();
  }
  void Start(int32_t tab, int32_t brHandle = -1) {
    form->PostStartBlock(WM_BR_START, std::make_unique<TStartBlock>(TStartBlock{tab, brHandle < 0 ? 100 + tab : brHandle}));
    Pump();
  }
  void ShowHide(int32_t show, int32_t hide = 0, vcl::UINT msg = WM_BR_SHOWHIDE) {
    form->PostShowHideBlock(msg, std::make_unique<TShowHideBlock>(TShowHideBlock{show, hide}));
    Pump();
  }
  void Command(vcl::UINT msg, int32_t tab) {
    // The tab travels as the message's first parameter, the way the link thread posts commands.
    form->PostMessage(msg, uintptr_t(tab), 0);
    Pump();
  }

  TURLFrm* URLFrm(int32_t tab) {
    PBrRecord r = form->FindBr(tab);
    return r ? r->URLFrm.get() : nullptr;
  }
  TStartFrm* StartFrm(int32_t tab) {
    PBrRecord r = form->FindBr(tab);
    return r ? r->StartFrm.get() : nullptr;
  }
  TFakePage* Page(int32_t tab) {
    TURLFrm* f = URLFrm(tab);
    // The static_cast holds because every page comes from the fake factory, which creates
    // TFakePage objects.
    return f ? static_cast<TFakePage*>(&f->MainBrowser()) : nullptr;
  }
  std::vector<std::string> LogOf(const std::string& prefix) { return factory.LogOf(prefix); }

  std::unique_ptr<vcl::TApplication> app;
  std::string folder;
  TFakeFrameFactory factory;
  TRecordingLink* link = nullptr;
  std::string startedSession;
  int32_t startedPort = 0;
  TMainFrm* form = nullptr;
};
