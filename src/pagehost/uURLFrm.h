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
#include <memory>
#include <string>
#include <vector>

#include "pagehost/uFrameFactory.h"
#include "pagehost/uPageHostTypes.h"
#include "platform/vcl/Controls.h"

class TMainFrm;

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
  std::string m_ImageURL;      // the picture under the last picture menu
  std::string m_AnchorURL;     // the link under the last link menu
  int32_t iBookCount = 0;      // find position
  bool m_bFindShowing = false;
  bool m_BackEnabled = false;     // item "返回" of the default menu
  bool m_ForwardEnabled = false;  // item "前进"

  IPageView& MainBrowser() { return *m_Page; }
  bool FrameShowing() const;
  // The host form's hot tab is this one.
  bool IsHot() const;
  void StopIfBusy();
  void FocusPage();

  // ---- messages from the host form ----
  void MsgShowFrm();
  void MsgHideFrm();
  void MsgBlockMove();
  void MsgOpenURL();
  void MsgMove();
  void Msgref();
  void MsgReloadSkin();
  void MsgShowSource();
  void MsgFind();
  void MsgSaveWEB();

  // ---- menus, as shown ----
  std::vector<TMenuItem> DefaultMenu();
  std::vector<TMenuItem> ImageMenu();
  std::vector<TMenuItem> AnchorMenu();

  // ---- commands ----
  void ViewSource();
  void SavePicture();
  void SavePage();

  // Draws whether a status text of a loading page is sent (about one in two); tests replace it.
  std::function<bool()> StatusCoin;

 private:
  void InstallHandlers();
  void ConnectPageEvents();
  void PlaceVisible();  // show in the plug at the page-area size and remember it

  // page events
  void OnTitleChanged(const std::string& title);
  void OnStatusTextChanged(const std::string& text);
  void OnBackForwardChanged(bool canGoBack, bool canGoForward);
  void OnLoadStarted();
  void OnAddressMaybeChanged();
  void OnLoadFinished();
  void OnWebProcessTerminated();
  void OnNewWindow(const web::TNewWindowRequest& request);
  void OnClick(const web::TMouseClick& click);
  bool OnKeyDown(const web::TKeyEvent& key);
  bool OnContextMenu(const web::THitTest& hit);
  // Wraps a menu command so that it does nothing once the frame is gone.
  std::function<void()> Guarded(std::function<void()> work);
  std::function<void()> Command(void (TURLFrm::*method)());

  TMainFrm& m_Host;
  IPagePlug& m_Plug;
  std::unique_ptr<IPageView> m_Page;
};

// The text after the last "/" of a picture's address, made a plain file name: no query or
// fragment, no path separators or control characters, never "." or ".."; "picture" when
// nothing is left; at most 200 bytes, cut between characters with the extension kept.
std::string GetPictureName(const std::string& url);

// The command line that shows a text file: xdg-open when it is on PATH, else the first text
// editor found there; empty when there is none.
std::vector<std::string> SourceViewerArgv(IPageDesktop& desktop, const std::string& file);
