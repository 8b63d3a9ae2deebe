// Desktop services of the page host's frames: the file chooser of "save as". (Their popup
// menus are vcl's own popup windows.)
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/web/WebBrowser.h"

namespace web {

// A save dialog, modal and centred on the shell's main window, in the folder the user last
// saved into during the run (else the desktop's download folder);
// done runs once with the chosen path (an existing file there confirmed by the user) or with an
// empty text. With pictures, the dialog offers the picture kinds as filters. The answer closes
// the dialog while it is open; done then runs with an empty text.
std::function<void()> ChooseSaveFile(const std::string& title, const std::string& suggestedName, bool pictures,
                    std::function<void(const std::string& path)> done);

// Asks whether a posted form is sent again, modal on the shell's main window: done runs once,
// true for "重新提交", false for "取消" or a closed dialog. The answer closes the dialog while it
// is open; done then runs with false.
std::function<void()> AskResubmitForm(std::function<void(bool resend)> done);

}  // namespace web
