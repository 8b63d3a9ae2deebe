// What the page-frame tests on the web engine share: a loop that waits for a condition, and a
// local HTTP server on the loopback address that counts the requests of each path.
#pragma once

#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <filesystem>

#include "pagehost/PageHostDoubles.h"
#include "pagehost/uMainFrm.h"
#include "pagehost/uWebFrames.h"
#include "platform/vcl/EmbedSocket.h"
#include "platform/vcl/Forms.h"

using namespace pagehost;

namespace webtest {

// Runs the loop until cond() holds or the time-out passes.
inline bool WaitFor(vcl::TApplication& app, const std::function<bool()>& cond, double seconds = 20.0) {
  auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (!cond()) {
    if (std::chrono::steady_clock::now() > end) return cond();
    app.ProcessMessages();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

// Runs xdotool with args while the loop goes on (the windows it acts on are this process's).
inline void Xdotool(vcl::TApplication& app, const std::string& args) {
  std::atomic<bool> done{false};
  std::thread t([&] {
    std::system(("xdotool " + args).c_str());
    done = true;
  });
  WaitFor(app, [&] { return done.load(); });
  t.join();
}

inline bool Has(const std::vector<std::string>& events, const std::string& e) {
  return std::find(events.begin(), events.end(), e) != events.end();
}

// The shell's side: a shown 640 x 480 window with one tab sheet. Close the tab before it goes
// (a plug still inside at the sheet's end takes the test down).
struct TShellWindow {
  TShellWindow() {
    Window.SetBounds(50, 50, 640, 480);
    Sheet.SetBounds(0, 0, 640, 480);
    Window.Show();
  }
  vcl::TForm Window;
  vcl::TEmbedSocket& Sheet = Window.Make<vcl::TEmbedSocket>();
};

class TLocalServer {
 public:
  TLocalServer() {
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
  }
  ~TLocalServer() {
    server_.stop();
    thread_.join();
  }
  void Add(const std::string& path, const std::string& body) {
    auto count = std::make_shared<std::atomic<int>>(0);
    counts_[path] = count;
    server_.Get(path, [body, count](const httplib::Request&, httplib::Response& res) {
      ++*count;
      res.set_content(body, "text/html; charset=utf-8");
    });
  }
  // How many times the path was asked for.
  int Requests(const std::string& path) const {
    auto it = counts_.find(path);
    return it == counts_.end() ? 0 : it->second->load();
  }
  std::string URL(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

 private:
  httplib::Server server_;
  std::thread thread_;
  int port_ = 0;
  std::map<std::string, std::shared_ptr<std::atomic<int>>> counts_;
};

// A page host form in this process: frames on the web engine, a recording link, a scratch
// program folder, the shell's page area 640 x 480.
class TInProcessHost {
 public:
  TInProcessHost(vcl::TApplication& app, const std::string& folderName)
      : m_Factory(CreateWebFrameFactory()),
        m_Folder(std::filesystem::temp_directory_path() / folderName) {
    std::filesystem::create_directories(m_Folder);
    TPageHostEnv env;
    env.Session = "{S}";
    env.Port = 4000;
    env.ProgramFolder = m_Folder;
    env.Factory = m_Factory.get();
    env.LoadSkin = false;
    env.StartLink = [this](TMainFrm&, const std::string&, int32_t) {
      auto l = std::make_unique<TRecordingLink>();
      Link = l.get();
      return l;
    };
    Form = &app.CreateForm<TMainFrm>(std::move(env));
    Created = Form->FormCreate();
    TIPCLoginReply login;
    login.W = 640;
    login.H = 480;
    Form->PageArea().StoreLogin(login);
  }
  ~TInProcessHost() {
    std::error_code ec;
    std::filesystem::remove_all(m_Folder, ec);
  }
  // The shell's open-URL request for a tab (a new tab's socket in br, 0 for a known tab).
  void Open(int32_t tab, const std::string& url, uint32_t br) {
    auto block = std::make_unique<TOpenURLBlock>();
    block->TabID = tab;
    FillURLField(block->URL, pagehost::IPC_TEXT_FIELD_UNITS, url);
    block->BrHandle = int32_t(br);
    Form->PostOpenURLBlock(WM_BR_OPENURL, std::move(block));
  }

  TMainFrm* Form = nullptr;
  TRecordingLink* Link = nullptr;
  bool Created = false;

 private:
  std::unique_ptr<IFrameFactory> m_Factory;  // outlives the form, as in the program
  std::string m_Folder;
};

}  // namespace webtest
