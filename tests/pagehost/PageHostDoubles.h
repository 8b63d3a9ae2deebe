// Recording doubles of the page host's seams: a link that records every event it is asked to
// send, a frame factory whose plugs and pages record what they were asked, and a
// desktop that records menus, clipboard texts, file choices and started programs.
#pragma once

#include <cctype>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "pagehost/uFrameFactory.h"
#include "pagehost/uPageHostLink.h"

using namespace pagehost;

// One shared log, in call order: "page1 Navigate http://a/", "plug77 Show page1", ...
using TCallLog = std::vector<std::string>;

class TRecordingLink : public IPageHostLink {
 public:
  bool usable = true;
  bool freed = false;
  std::vector<std::string> events;

  bool Usable() const override { return usable; }
  bool Freed() const override { return freed; }
  void IPC_NewURL(const std::string& URL) override { events.push_back("NewURL " + URL); }
  void IPC_URLTitle(int32_t TabID, const std::string& Title, const std::string& URL) override {
    events.push_back("Title " + std::to_string(TabID) + " " + Title + " " + URL);
  }
  void IPC_URLStatusBar(int32_t TabID, const std::string& StatusBar) override {
    events.push_back("Status " + std::to_string(TabID) + " " + StatusBar);
  }
  void IPC_StartURL(int32_t TabID) override { events.push_back("StartURL " + std::to_string(TabID)); }
  void IPC_URLAddress(int32_t TabID, const std::string& Address) override {
    events.push_back("Address " + std::to_string(TabID) + " " + Address);
  }
  void IPC_ToolBarBack(int32_t TabID, bool Back) override {
    events.push_back("Back " + std::to_string(TabID) + " " + std::to_string(int(Back)));
  }
  void IPC_ToolBarForward(int32_t TabID, bool Forward) override {
    events.push_back("Forward " + std::to_string(TabID) + " " + std::to_string(int(Forward)));
  }
  void IPC_StartNewURL(int32_t TabID, const std::string& URL) override {
    events.push_back("StartNewURL " + std::to_string(TabID) + " " + URL);
  }
  void IPC_MostTop() override { events.push_back("MostTop"); }
  void IPC_CloseAnswer(int32_t TabID, bool close) override {
    events.push_back("CloseAnswer " + std::to_string(TabID) + (close ? " close" : " stay"));
  }
  void IPC_DownloadComplete(int32_t TabID) override {
    events.push_back("DownloadComplete " + std::to_string(TabID));
  }
  void IPC_KillAD(int32_t TabID, const std::string& ADURL) override {
    events.push_back("KillAD " + std::to_string(TabID) + " " + ADURL);
  }
  void IPC_Prompt(int32_t TabID, int32_t Kind) override {
    events.push_back("Prompt " + std::to_string(TabID) + " " + std::to_string(Kind));
  }
};

class TFakePage : public IPageView {
 public:
  TFakePage(TCallLog& log, std::string name) : log_(log), name_(std::move(name)) {}
  ~TFakePage() override { log_.push_back(name_ + " Destroyed"); }

  web::NativeWidget Widget() override { return this; }
  void Navigate(const std::string& url) override {
    log_.push_back(name_ + " Navigate " + url);
    busy = true;
    address = url;
  }
  void Stop() override {
    log_.push_back(name_ + " Stop");
    busy = false;
  }
  void Refresh() override { log_.push_back(name_ + " Refresh"); }
  void GoBack() override { log_.push_back(name_ + " GoBack"); }
  void GoForward() override { log_.push_back(name_ + " GoForward"); }
  void ShowNotice(const std::string& html) override {
    log_.push_back(name_ + " ShowNotice");
    notice = html;
  }
  bool IsBusy() const override { return busy; }
  bool HasDocument() const override { return hasDocument; }
  std::string Address() const override { return address; }
  std::string Title() const override { return title; }
  void Focus() override { ++focusCount; }
  void ZoomStep(int direction) override {
    log_.push_back(name_ + " ZoomStep " + std::to_string(direction));
    zoom = direction == 0 ? 1.0 : zoom * (direction > 0 ? 1.1 : 0.9);
  }
  double Zoom() const override { return zoom; }
  bool IsFormAnswer() const override { return formAnswer; }
  void TryClose(std::function<void(bool)> done) override {
    log_.push_back(name_ + " TryClose");
    closeAnswers.push_back(std::move(done));
  }
  double zoom = 1.0;
  bool formAnswer = false;
  std::vector<std::function<void(bool)>> closeAnswers;
  void SetMuted(bool m) override {
    log_.push_back(name_ + " Muted " + std::to_string(m));
    muted = m;
  }
  void GetMainResourceData(TDataCallback done) override {
    log_.push_back(name_ + " GetMainResourceData");
    done(dataOk, mainBytes);
  }
  void GetResourceData(const std::string& url, TDataCallback done) override {
    log_.push_back(name_ + " GetResourceData " + url);
    done(dataOk, resourceBytes);
  }
  void SaveToFile(const std::string& path, std::function<void(bool)> done) override {
    log_.push_back(name_ + " SaveToFile " + path);
    done(true);
  }
  void DownloadURL(const std::string& url) override { log_.push_back(name_ + " DownloadURL " + url); }
  void Print() override { log_.push_back(name_ + " Print"); }
  // The find: answers with counts[text in lower case] (0 when absent) at once, or, while
  // holdFindReplies, when the test calls ReplyFind.
  void FindCount(const std::string& text, std::function<void(int)> done) override {
    log_.push_back(name_ + " FindCount " + text);
    Answer(text, std::move(done));
  }
  void FindToTxt(const std::string& text, int n, std::function<void(int)> done) override {
    log_.push_back(name_ + " FindToTxt " + text + " " + std::to_string(n));
    Answer(text, std::move(done));
  }
  void ClearFindElement() override { log_.push_back(name_ + " ClearFindElement"); }
  // Sends the held replies, oldest first (or in the order given by indices).
  void ReplyFind(std::vector<size_t> order = {}) {
    std::vector<std::function<void()>> held = std::move(heldReplies);
    heldReplies.clear();
    if (order.empty())
      for (size_t i = 0; i < held.size(); ++i) order.push_back(i);
    for (size_t i : order) held[i]();
  }

  const std::string& Name() const { return name_; }

  bool busy = false;
  bool hasDocument = true;
  std::string address;
  std::string title = "Fake title";  // the page's own title; empty for one without
  std::string notice;  // the markup of the last ShowNotice
  int focusCount = 0;
  bool muted = false;
  bool dataOk = true;
  std::string mainBytes;
  std::string resourceBytes;
  std::map<std::string, int> counts;
  bool holdFindReplies = false;
  std::vector<std::function<void()>> heldReplies;

 private:
  void Answer(const std::string& text, std::function<void(int)> done) {
    std::string key;
    for (char c : text) key += char(std::tolower(static_cast<unsigned char>(c)));
    auto it = counts.find(key);
    int total = it == counts.end() ? 0 : it->second;
    if (!done) return;
    if (holdFindReplies)
      heldReplies.push_back([done, total] { done(total); });
    else
      done(total);
  }

  TCallLog& log_;
  std::string name_;
};

// Children are named by the page or sheet they are (the factory keeps the names).
class TFakeFrameFactory;

class TFakePlug : public IPagePlug {
 public:
  TFakePlug(TFakeFrameFactory& factory, uint32_t socket);
  ~TFakePlug() override;
  uint32_t Socket() const override { return socket_; }
  void Add(web::NativeWidget child, int height, int position) override;
  int HeightOf(web::NativeWidget child) const;
  void Remove(web::NativeWidget child) override;
  void SetVisible(web::NativeWidget child, bool visible) override;
  bool IsVisible(web::NativeWidget child) const override;
  bool Contains(web::NativeWidget child) const { return children_.count(child) != 0; }
  size_t ChildCount() const { return children_.size(); }

 private:
  TFakeFrameFactory& factory_;
  uint32_t socket_;
  std::map<web::NativeWidget, bool> children_;  // child -> visible
  std::map<web::NativeWidget, int> heights_;
};

// A download's window, recording what it was told.
class TFakeDownloadView : public IDownloadView {
 public:
  void Progress(uint64_t received, uint64_t total) override {
    calls.push_back("Progress " + std::to_string(received) + "/" + std::to_string(total));
  }
  void Ended(web::TDownloadEnd end, const std::string& reason) override {
    calls.push_back(std::string("Ended ") +
                    (end == web::TDownloadEnd::Finished      ? "finished"
                     : end == web::TDownloadEnd::Unconfirmed ? "unconfirmed"
                     : end == web::TDownloadEnd::Cancelled   ? "cancelled"
                     : end == web::TDownloadEnd::Interrupted ? "interrupted"
                                                             : "failed") +
                    (reason.empty() ? "" : " " + reason));
  }
  std::string path;
  std::function<void()> cancel;  // its 取消
  std::vector<std::string> calls;
};

class TFakeDesktop : public IPageDesktop {
 public:
  struct TPopup {
    std::vector<TMenuItem> items;
    int x = 0, y = 0;
  };
  std::vector<TPopup> popups;
  std::vector<std::string> clipboard;
  std::vector<std::string> chooserTitles, chooserNames;
  std::vector<bool> choseForPicture;
  std::string chooserAnswer;  // what the user picks; empty = cancel
  std::vector<os::TUserProgram> started;
  std::map<std::string, std::string> programs;  // name -> path found on PATH

  void Popup(const std::vector<TMenuItem>& items, int rootX, int rootY) override {
    popups.push_back({items, rootX, rootY});
  }
  std::vector<TFrameMenuSkin> menuSkins;  // every SetMenuSkin, in order
  void SetMenuSkin(const TFrameMenuSkin& skin) override { menuSkins.push_back(skin); }
  void SetClipboardText(const std::string& text) override { clipboard.push_back(text); }
  std::function<void()> ChooseSaveFile(const std::string& title, const std::string& suggestedName, bool picture,
                                       std::function<void(const std::string&)> done) override {
    choseForPicture.push_back(picture);
    chooserTitles.push_back(title);
    chooserNames.push_back(suggestedName);
    if (!holdChooser) {
      done(chooserAnswer);
      return [] {};
    }
    const size_t i = pendingChoosers.size();
    pendingChoosers.push_back(std::move(done));
    return [this, i] {
      if (!pendingChoosers[i]) return;
      ++closedChoosers;
      Answer(i, "");
    };
  }
  // With holdChooser, each dialog stays open until Answer (or its closer) answers it.
  bool holdChooser = false;
  std::vector<std::function<void(const std::string&)>> pendingChoosers;  // empty once answered
  int closedChoosers = 0;
  void Answer(size_t i, const std::string& path) {
    auto done = std::move(pendingChoosers.at(i));
    pendingChoosers[i] = nullptr;
    if (done) done(path);
  }
  size_t OpenChoosers() const {
    size_t n = 0;
    for (const auto& c : pendingChoosers) n += c ? 1 : 0;
    return n;
  }
  std::vector<std::shared_ptr<TFakeDownloadView>> downloadViews;
  std::shared_ptr<IDownloadView> ShowDownload(const std::string& path, std::function<void()> cancel) override {
    auto view = std::make_shared<TFakeDownloadView>();
    view->path = path;
    view->cancel = std::move(cancel);
    downloadViews.push_back(view);
    return view;
  }
  bool handedOver = true;  // what a started program reports
  void StartProgram(const os::TUserProgram& program, std::function<void(bool)> done) override {
    started.push_back(program);
    done(handedOver);
  }
  // Resubmission questions asked, answered by the test (oldest first).
  std::vector<std::function<void(bool)>> resubmitQuestions;
  std::function<void()> AskResubmitForm(std::function<void(bool)> done) override {
    resubmitQuestions.push_back(std::move(done));
    const size_t at = resubmitQuestions.size() - 1;
    return [this, at] {
      ++resubmitClosed;
      if (at >= resubmitQuestions.size()) return;
      if (auto answer = std::exchange(resubmitQuestions[at], nullptr)) answer(false);
    };
  }
  int resubmitClosed = 0;  // questions closed by their tab
  std::string textViewer;  // the desktop id of the desktop's viewer of plain text; empty: none
  os::TUserProgram TextViewer(const std::string& file) override {
    if (textViewer.empty()) return {};
    return {textViewer, {file}, {}};
  }
  std::string FindProgram(const std::string& name) override {
    auto it = programs.find(name);
    return it == programs.end() ? std::string() : it->second;
  }
  // The item of the last popup with that caption; null when none.
  const TMenuItem* Item(const std::string& caption) const;
};

class TFakeFrameFactory : public IFrameFactory {
 public:
  TCallLog log;
  TFakeDesktop desktop;
  std::vector<TFakePage*> livePages;
  std::map<uint32_t, TFakePlug*> livePlugs;
  bool refuseAll = false;
  bool throwOnPage = false;  // CreatePage fails as a broken engine would

  std::unique_ptr<IPagePlug> CreatePlug(uint32_t brHandle) override;
  std::unique_ptr<IPageView> CreatePage() override;
  IPageDesktop& Desktop() override { return desktop; }

  // The name a child was made with ("page1"); a child the factory did not make (a start page's
  // form) is named "start1", "start2", ... when first added to a plug, a find bar (a fixed height
  // at position 0) "bar1", "bar2", ...
  std::string NameOf(web::NativeWidget child) const;
  std::string NameForAdded(web::NativeWidget child, int height = -1, int position = -1);
  void Forget(web::NativeWidget child);  // a removed child's bar name
  // Entries of the log that begin with prefix.
  std::vector<std::string> LogOf(const std::string& prefix) const;

 private:
  int pages_ = 0, sheets_ = 0, bars_ = 0;
  std::map<web::NativeWidget, std::string> names_;
};
