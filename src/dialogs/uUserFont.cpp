/*
 * The user's font name and size, starting at the defaults.
 */
#include "dialogs/uUserFont.h"

std::string g_FontName = kDefaultFontName;
int g_FontSize = kDefaultFontSize;
