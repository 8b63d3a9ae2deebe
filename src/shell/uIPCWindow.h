// The pump's messages to the main window, carried by the window layer: posted messages with
// their blocks, and $2BD8 sent. The main window derives from this and adds the tab-record
// access of IShellWindow (the tab-list lock, FindTab, the page area and the settings).
//
// Blocks: a posted block travels as the message's block (the handler takes it with
// TMessage::TakeBlock<TURLBlock>, <TADBlock> or <TFrmBatch>; a message to a window that is gone
// frees it). $2BD8 is sent with the block's address in wParam; the handler only reads it, and
// the pump frees it when the call returns.
//
// Shutdown: the pump may be waiting in $2BD8 for the window thread. Detach (which releases a
// waiting sender) before deleting the pump on the window thread, and keep the tab records alive
// until the pump is gone.
#pragma once

#include <atomic>

#include "platform/vcl/Messages.h"
#include "shell/uMainThread.h"

class TIPCWindowLink : public IShellWindow {
 public:
  explicit TIPCWindowLink(vcl::HWND wnd = 0) : m_Handle(wnd) {}

  void SetHandle(vcl::HWND wnd) { m_Handle = wnd; }
  vcl::HWND Handle() const { return m_Handle; }
  // Unregisters the window's handle: a sender waiting in $2BD8 is released, and what is posted
  // from then on is dropped with its block. Window thread, once the window is going away.
  void Detach();

  void PostMessage(uint32_t Msg, uintptr_t wParam, intptr_t lParam) override;
  // lParam (the payload's length, which nothing reads) gives way to the block's address.
  void PostURLBlock(uint32_t Msg, std::unique_ptr<TURLBlock> block, intptr_t lParam) override;
  void PostADBlock(uint32_t Msg, std::unique_ptr<TADBlock> block) override;
  void PostFrmBatch(uint32_t Msg, std::unique_ptr<TFrmBatch> batch) override;
  intptr_t SendURLBlock(uint32_t Msg, std::unique_ptr<TURLBlock> block) override;

 private:
  std::atomic<vcl::HWND> m_Handle;
};
