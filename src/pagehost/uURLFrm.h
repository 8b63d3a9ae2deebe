// The URL page frame TURLFrm: one per tab that shows a web page. It holds the tab's page
// control inside the tab's plug, navigates when the host form tells it to, forwards the
// page's events to the shell, decides about pop-up windows, shows its own context menus, opens
// the page's source in a viewer and saves pictures.
//
// The frame is a window of ours only for its messages (it has a handle and takes the host
// form's posted and sent messages); what the user sees is the page inside the plug.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "controls/LumoButton.h"
#include "controls/LumoFramePanel.h"
#include "controls/SkinPanel.h"
#include "pagehost/LumoAutoSizeButton.h"
#include "pagehost/LumoImagePanel.h"
#include "pagehost/uFrameDownloads.h"
#include "pagehost/uFrameFactory.h"
#include "pagehost/uPageHostTypes.h"
#include "platform/vcl/Controls.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/EmbeddedForm.h"
#include "platform/vcl/Label.h"
#include "platform/vcl/StdCtrls.h"

namespace pagehost {

class TMainFrm;

// The result kind of a search; nothing depends on it.
enum TFindTxt { tftNotfind, tftSuccess, tftError, tftExit };

// One highlighted match as the page's script last reported it (the wrappers themselves live in
// the page, in the find script's own world).
struct TFindElement {
  int32_t Index = 0;     // 1-based match number
  bool Current = false;  // shown on blue
};
using PFindElement = TFindElement*;

class TURLFrm : public vcl::TWinControl {
 public:
  // FormCreate: the page goes into the plug hidden.
  TURLFrm(TMainFrm& host, IPagePlug& plug, std::unique_ptr<IPageView> page);
  ~TURLFrm() override;

  // ---- set by the host form ----
  int32_t m_TabID = 0;
  std::string m_URL;          // what the next navigate message opens
  int32_t m_ParentHandle = 0;  // the tab sheet; not read here

  // ---- state ----
  std::string m_StatusText;  // last non-blank status text
  int32_t m_iW = 0, m_iH = 0;  // the page-area size last applied
  bool m_Complete = false;     // the top-level document finished since the last navigation
  std::string m_Address;       // last top-level address reported to the shell
  // The address of the page on show, hot or not: committed, moved within the page, or a failed
  // load's error page standing at it. Empty before the first page commits.
  std::string m_ShownAddress;
  std::string m_ImageURL;      // the picture under the last picture menu
  std::string m_AnchorURL;     // the link under the last link menu
  int32_t iBookCount = 0;      // find position: the current match, 1-based; 0 for none
  std::string sCurrFindTxt;    // the text of the last search
  bool m_bFindShowing = false;
  std::vector<TFindElement> m_FindElementList;  // the highlights of the last search, in match order
  bool m_BackEnabled = false;     // item "返回" of the default menu
  bool m_ForwardEnabled = false;  // item "前进"

  IPageView& MainBrowser() { return *m_Page; }
  bool FrameShowing() const;
  // The host form's hot tab is this one.
  bool IsHot() const;
  void StopIfBusy();
  void FocusPage();
  // The typed address names the page on show (not one that is still loading, nor the answer
  // to a posted form, which a typed address loads afresh): the host form refreshes it instead
  // of navigating.
  bool ShowsAddress(const std::string& typed) const;
  // The tab closes: its page may ask the user first (its leave question); done runs once,
  // true when it may go.
  void AskClose(std::function<void(bool close)> done);

  // ---- messages from the host form ----
  void MsgShowFrm();
  void MsgHideFrm();
  void MsgBlockMove();
  void MsgOpenURL();
  void MsgMove();
  void Msgref();
  void MsgReloadSkin();
  // InitSkin's menu part: the desktop's menus take User.ini [FONT] and the skin's selection
  // picture.
  void InitMenuSkin();
  void MsgShowSource();
  void MsgFind();
  void MsgSaveWEB();

  // ---- the find bar: a form of its own in the tab's plug, above the page ----
  vcl::TEmbeddedForm FindForm;
  TSkinPanel FindSkinPanel{&FindForm};
  TLumoButton CloseFindPanelBut;
  TLumoFramePanel FindFramePanel;
  TLumoImagePanel IcoImage;
  vcl::TEdit FindEdt;
  vcl::TLabel FindCountLabel;
  TLumoAutoSizeButton FindBut, FirstBut, LastBut;

  bool FindBarVisible() const;
  void ShowFindPanel();
  void HideFindPanel();
  void InitFindElement();
  void FindToEnd(const std::string& text);    // next match
  void FindToBegin(const std::string& text);  // previous match
  // The number of matches, answered later (0 at once without a document).
  void FindCount(const std::string& text, std::function<void(int total)> done);
  void FindToTxt(const std::string& text, int n);
  void ClearFindElement();
  void SetFindCount(int total, int current);
  void InitFindPanel();
  // The counter's text, its box made wide enough for it (the edit gives way) and back.
  void SetCounterText(const std::string& text);
  void AddFindElement(const TFindElement& element);

  // ---- the bar's events ----
  void ToggleFindPanel();  // Ctrl+F
  void FindEdtChange();
  void FindButClick();   // "查找" and "下一个"
  void FirstButClick();  // "上一个"
  void FocusFindEdit();  // the icon and the counter

  // ---- menus, as shown ----
  std::vector<TMenuItem> DefaultMenu();
  std::vector<TMenuItem> ImageMenu();
  std::vector<TMenuItem> AnchorMenu();
  std::vector<TMenuItem> ImageArtMenu();

  // ---- commands ----
  void ViewSource();
  void SavePicture();
  void SavePage();

  // Draws whether a status text of a loading page is sent (about one in two); tests replace it.
  std::function<bool()> StatusCoin;
  // The milliseconds by which a click or key counts as asking for a download; tests replace it.
  std::function<uint64_t()> InputClock;
  TFrameDownloads& Downloads() { return *m_Downloads; }

  bool m_TitleTold = false;  // the page told a title since its commit

 private:
  void InstallHandlers();
  void ConnectPageEvents();
  void PlaceVisible();  // show in the plug at the page-area size and remember it

  // page events
  void OnTitleChanged(const std::string& title);
  void OnStatusTextChanged(const std::string& text);
  void OnBackForwardChanged(bool canGoBack, bool canGoForward);
  void OnLoadStarted(const std::string& url);
  void OnAddressMaybeChanged();
  void OnLoadFinished();
  void OnLoadFailed(const std::string& url, const std::string& reason);
  void OnDownload(std::shared_ptr<web::TDownload> download);
  void OnWebProcessTerminated(web::TTermination reason);
  void OnFormResubmission(std::function<void(bool resend)> answer);
  // The user stayed at the leave question: the load the shell waits for never comes.
  void OnLeaveRefused();
  // A new page: the find bar's counter and position belong to the old one.
  void ResetFindForNewPage();
  bool ZoomKey(const web::TKeyEvent& key);
  void OnNewWindow(const web::TNewWindowRequest& request);
  void OnClick(const web::TMouseClick& click);
  bool OnKeyDown(const web::TKeyEvent& key);
  bool OnUnusedKey(const web::TKeyEvent& key);
  // The page's own keys as a browser control handles them: F5, Esc, Alt+Left, Alt+Right and
  // Ctrl+P as they are pressed; Backspace once the page left it unused.
  bool PageKey(const web::TKeyEvent& key, bool unused);
  bool GoBackForward(bool back);
  bool OnContextMenu(const web::THitTest& hit);
  // Wraps a menu command so that it does nothing once the frame is gone.
  std::function<void()> Guarded(std::function<void()> work);
  std::function<void()> Command(void (TURLFrm::*method)());

  // The find bar, built once at creation.
  void CreateFindPanel();
  // A search step whose count has arrived: steps 4 to 6 of the search.
  void ApplyFindCount(const std::string& text, bool forward, int total);
  void FindStep(const std::string& text, bool forward);
  // Replies of searches asked before this are dropped.
  void NewFindGeneration();

  std::unique_ptr<vcl::TTimer> m_TitleTimer;  // names an untitled page by its address
  TMainFrm& m_Host;
  IPagePlug& m_Plug;
  std::unique_ptr<IPageView> m_Page;
  // Every search reply carries the generation it was asked in and its place in the order sent;
  // replies of one generation run in that order, older generations' never.
  uint64_t m_FindGeneration = 0;
  uint64_t m_FindSent = 0, m_FindApplied = 0;
  std::map<uint64_t, std::function<void()>> m_FindReplies;
  // The form's resubmission question while it is open: closed with the tab.
  std::function<void()> m_CloseResubmit;
  bool m_Closing = false;
  // Last: its open questions close before the page goes.
  std::unique_ptr<TFrameDownloads> m_Downloads;
};

// The name a download of the same address would propose (web::ProposedFileName): the last
// segment of the picture's path, percent-decoded, made a plain file name; "picture" when
// nothing is left (an address of a host alone).
std::string GetPictureName(const std::string& url);

// The host a web address's load waits for ("127.0.0.1" of "http://127.0.0.1:8080/a"); empty
// for an address that names no web server.
std::string WaitedHost(const std::string& url);

// What shows a text file: the desktop's own viewer of plain text (never a web browser) by its
// desktop entry, else the first known text editor on PATH; empty when there is none.
os::TUserProgram SourceViewer(IPageDesktop& desktop, const std::string& file);

}  // namespace pagehost
