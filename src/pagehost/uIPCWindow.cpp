/*
 * Forwards the link thread's posts to the host form's window through the window layer, using the
 * handle last set. The three block posts hand their owned block over as the message's block.
 */
#include "pagehost/uIPCWindow.h"

namespace pagehost {

void TIPCFormLink::PostMessage(uint32_t Msg, uintptr_t wParam, intptr_t lParam) {
  vcl::PostMessage(m_Handle, Msg, wParam, lParam);
}

void TIPCFormLink::PostOpenURLBlock(uint32_t Msg, std::unique_ptr<TOpenURLBlock> block) {
  vcl::PostMessage(m_Handle, Msg, 0, vcl::TBlock(std::move(block)));
}

void TIPCFormLink::PostStartBlock(uint32_t Msg, std::unique_ptr<TStartBlock> block) {
  vcl::PostMessage(m_Handle, Msg, 0, vcl::TBlock(std::move(block)));
}

void TIPCFormLink::PostShowHideBlock(uint32_t Msg, std::unique_ptr<TShowHideBlock> block) {
  vcl::PostMessage(m_Handle, Msg, 0, vcl::TBlock(std::move(block)));
}

}  // namespace pagehost
