// The user's font (User.ini [FONT]): the shell's main window, its dialogs and the favourites'
// dialogs all draw their text in it. The shell reads it at start-up (LoadConfig).
#pragma once

#include <string>

// Window thread only; live until the process ends.
extern std::string g_FontName;  // User.ini [FONT] NAME
extern int g_FontSize;          // User.ini [FONT] SIZE

inline constexpr char kDefaultFontName[] = "宋体";
inline constexpr int kDefaultFontSize = 9;
// Font sizes outside this range take the default: a huge one would wrap in the text layout.
inline constexpr int kMinFontSize = 6;
inline constexpr int kMaxFontSize = 72;
