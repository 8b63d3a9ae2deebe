// The link thread's messages to the host form, carried by the window layer, and the page area
// the form reads. The host form owns one of these (with its own handle) and hands it to the
// link thread.
//
// Blocks travel as the message's block: the handlers take them with
// TMessage::TakeBlock<TOpenURLBlock>, <TStartBlock> or <TShowHideBlock>; a message to a form
// that is gone frees its block.
#pragma once

#include <atomic>

#include "pagehost/uMainThread.h"
#include "platform/vcl/Messages.h"

namespace pagehost {

class TIPCFormLink : public IHostForm {
 public:
  explicit TIPCFormLink(vcl::HWND wnd = 0) : m_Handle(wnd) {}

  void SetHandle(vcl::HWND wnd) { m_Handle = wnd; }
  vcl::HWND Handle() const { return m_Handle; }

  void PostMessage(uint32_t Msg, uintptr_t wParam, intptr_t lParam) override;
  void PostOpenURLBlock(uint32_t Msg, std::unique_ptr<TOpenURLBlock> block) override;
  void PostStartBlock(uint32_t Msg, std::unique_ptr<TStartBlock> block) override;
  void PostShowHideBlock(uint32_t Msg, std::unique_ptr<TShowHideBlock> block) override;
  // The page-area lock and values (m_iX .. m_iH, m_Config); the window thread reads them here.
  TPageArea& PageArea() override { return m_PageArea; }
  const TPageArea& PageArea() const { return m_PageArea; }

 private:
  std::atomic<vcl::HWND> m_Handle;
  TPageArea m_PageArea;
};

}  // namespace pagehost
