/*
 * Forwards the pump's messages to the window handle through the window layer. Posted blocks go
 * with the message as a vcl::TBlock, so ownership passes to the message. SendURLBlock passes only
 * the block's address and frees the block itself once the send returns.
 */
#include "shell/uIPCWindow.h"

void TIPCWindowLink::PostMessage(uint32_t Msg, uintptr_t wParam, intptr_t lParam) {
  vcl::PostMessage(m_Handle, Msg, wParam, lParam);
}

void TIPCWindowLink::PostURLBlock(uint32_t Msg, std::unique_ptr<TURLBlock> block, intptr_t) {
  vcl::PostMessage(m_Handle, Msg, 0, vcl::TBlock(std::move(block)));
}

void TIPCWindowLink::PostADBlock(uint32_t Msg, std::unique_ptr<TADBlock> block) {
  vcl::PostMessage(m_Handle, Msg, 0, vcl::TBlock(std::move(block)));
}

void TIPCWindowLink::PostFrmBatch(uint32_t Msg, std::unique_ptr<TFrmBatch> batch) {
  vcl::PostMessage(m_Handle, Msg, 0, vcl::TBlock(std::move(batch)));
}

intptr_t TIPCWindowLink::SendURLBlock(uint32_t Msg, std::unique_ptr<TURLBlock> block) {
  // Ours until the call returns, whether the window handled it or was gone.
  return vcl::SendMessage(m_Handle, Msg, reinterpret_cast<vcl::WPARAM>(block.get()), 0);
}

void TIPCWindowLink::Detach() {
  // exchange reads and clears the handle in one atomic step, so at most one caller unregisters it,
  // and later calls see 0.
  const vcl::HWND wnd = m_Handle.exchange(0);
  if (wnd) vcl::detail::UnregisterTarget(wnd);
}
