// The user's font (User.ini [FONT]): the shell's main window, its dialogs and the favourites'
// dialogs all draw their text in it. The shell reads it at start-up (LoadConfig, through
// skin/uUserLook.h's guarded reader, which also holds the defaults and the size range).
#pragma once

#include <string>

#include "skin/uUserLook.h"

// Window thread only; live until the process ends.
extern std::string g_FontName;  // User.ini [FONT] NAME
extern int g_FontSize;          // User.ini [FONT] SIZE
