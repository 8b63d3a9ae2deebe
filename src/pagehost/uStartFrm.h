// The start page TStartFrm: what a tab shows when the shell opens it on the start page. Until
// its tiles and search box are built it is the start page's white background; a click on it
// brings the shell's window to the front.
#pragma once

#include <cstdint>
#include <memory>

#include "pagehost/uFrameFactory.h"
#include "pagehost/uPageHostTypes.h"
#include "platform/vcl/Controls.h"

class TMainFrm;

class TStartFrm : public vcl::TWinControl {
 public:
  TStartFrm(TMainFrm& host, IPagePlug& plug, std::unique_ptr<IStartSheet> sheet);
  ~TStartFrm() override;

  int32_t m_TabID = 0;
  int32_t m_ParentHandle = 0;
  int32_t m_iW = 0, m_iH = 0;

  bool FrameShowing() const;
  void ShowFrame();  // shown without a message (the host form's "show it")
  void HideFrame();

  void MsgBlockMove();  // fit, always
  void MsgMove();       // fit when the size changed
  void MsgShowFrm();
  void MsgHideFrm();
  void MsgReloadSkin();

  // Fits the page to the page area (no layout yet beyond remembering the size).
  void Fit();
  void ScrollBoxBackClick();

 private:
  TMainFrm& m_Host;
  IPagePlug& m_Plug;
  std::unique_ptr<IStartSheet> m_Sheet;
};
