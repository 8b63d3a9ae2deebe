/*
 * Reads the user's font name, font size and skin folder name from an ini file, passing the skin
 * name through SafeSkinName.
 */
#include "skin/uUserLook.h"

#include "skin/uSkinControl.h"

TUserLook ReadUserLook(rtl::TIniFile& ini) {
  TUserLook look;
  look.FontName = ini.ReadString("FONT", "NAME", kDefaultFontName);
  look.FontSize = ini.ReadInteger("FONT", "SIZE", kDefaultFontSize, kMinFontSize, kMaxFontSize);
  look.SkinPath = SafeSkinName(ini.ReadString("SKIN", "PATH", kDefaultSkinPath));
  return look;
}
