// The look a user chose in User.ini beside the programs: [FONT] NAME, [FONT] SIZE and
// [SKIN] PATH, read with the same guards by the shell, the page host and the updater.
#pragma once

#include <string>

#include "platform/rtl/IniFiles.h"

inline constexpr char kDefaultFontName[] = "宋体";
inline constexpr int kDefaultFontSize = 9;
// Font sizes outside this range take the default: a huge one would wrap in the text layout.
inline constexpr int kMinFontSize = 6;
inline constexpr int kMaxFontSize = 72;
inline constexpr char kDefaultSkinPath[] = "Default";

struct TUserLook {
  std::string FontName = kDefaultFontName;
  int FontSize = kDefaultFontSize;
  std::string SkinPath = kDefaultSkinPath;  // a folder name inside "Skin", never a path
};

// A missing key, a size outside kMinFontSize..kMaxFontSize and a skin name that would leave the
// folder of skins (SafeSkinName) give the defaults.
TUserLook ReadUserLook(rtl::TIniFile& ini);
