// The clipboard, for text (copied addresses). Window thread only.
#pragma once

#include <string>
#include <string_view>

namespace vcl {

class TClipboard {
 public:
  void SetAsText(std::string_view text);
  // Empty when the clipboard holds no text. Under GTK this may wait for the owning program.
  std::string AsText() const;
  bool HasText() const { return !AsText().empty(); }
};

// The one clipboard (needs a running application).
TClipboard& Clipboard();

}  // namespace vcl
