/*
 * Forwards clipboard text to the running application's backend; with no Application, setting does
 * nothing and reading gives an empty string.
 */
#include "platform/vcl/Clipbrd.h"

#include "platform/vcl/Forms.h"

namespace vcl {

void TClipboard::SetAsText(std::string_view text) {
  if (Application) Application->Backend().SetClipboardText(std::string(text));
}

std::string TClipboard::AsText() const {
  return Application ? Application->Backend().ClipboardText() : std::string();
}

TClipboard& Clipboard() {
  static TClipboard clipboard;
  return clipboard;
}

}  // namespace vcl
