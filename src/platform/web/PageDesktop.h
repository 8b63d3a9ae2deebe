// Desktop services of the page host's frames: their popup menus and the file chooser of
// "save as".
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/web/WebBrowser.h"

namespace web {

struct TPopupItem {
  std::string Caption;  // "-" is a separator
  bool Enabled = true;
  std::function<void()> OnClick;  // runs after the menu has closed
};

// Pops a menu up at the pointer (for the event being handled, else where the pointer is).
void PopupMenu(const std::vector<TPopupItem>& items);

// A save dialog; done runs once with the chosen path or with an empty text. With pictures,
// the dialog offers the picture kinds as filters.
void ChooseSaveFile(const std::string& title, const std::string& suggestedName, bool pictures,
                    std::function<void(const std::string& path)> done);

}  // namespace web
