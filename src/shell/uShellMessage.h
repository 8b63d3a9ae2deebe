// A small message window of the shell: the text, one "确定" button; shown modally. Used where
// the program must tell the user something before it ends.
#pragma once

#include <string>

void ShowShellMessage(const std::string& title, const std::string& text);
