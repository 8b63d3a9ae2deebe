/*
 * Holds the shell's settings as globals initialised to built-in defaults, which LoadConfig
 * overwrites from User.ini and Config.ini in the program's folder. User.ini is read first because
 * it sets g_ConfigServer, and the feedback and installer defaults used while reading Config.ini
 * are built from it. The version helpers normalise a dotted version to four 16-bit parts.
 */
#include "shell/uShellConfig.h"

#include "controls/FaviconFile.h"

#include <vector>

#include "link/uEndpoints.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/Strings.h"
#include "platform/rtl/System.h"
#include "skin/uUserLook.h"

#ifndef QELM_VERSION
// With no build-time version, GetFileVersionString returns an empty text.
#define QELM_VERSION ""
#endif

std::string g_SkinPath = kDefaultSkinPath;
std::string g_IcoCacheDir = kDefaultIcoCacheDir;
std::string g_HistoryFile = kDefaultHistoryFile;
bool g_FavoritesOption = false;
std::string g_CollectionURL = kDefaultCollectionURL;
std::string g_HomeURL = kDefaultHomeURL;
// Before LoadConfig these use the built-in configuration endpoint; after it, the defaults follow
// the configured one.
std::string g_FeedbackURL = std::string(EndpointDefault(TEndpoint::Config)) + kFeedbackPath;
std::string g_WeiboURL = kDefaultWeiboURL;
std::string g_LastVer = kDefaultLastVer;
std::string g_DownloadURL = std::string(EndpointDefault(TEndpoint::Config)) + kInstallerPath;
std::string g_DownloadSHA256;
std::string g_ConfigServer(EndpointDefault(TEndpoint::Config));
std::string g_StartURL;
std::string g_Session;
std::string g_SearchBaiduURL(EndpointDefault(TEndpoint::SearchBaidu));
std::string g_SearchGoogleURL(EndpointDefault(TEndpoint::SearchGoogle));
std::string g_SearchTaobaoURL(EndpointDefault(TEndpoint::SearchTaobao));

void LoadConfig(std::string_view folder) {
  const std::string dir = folder.empty() ? rtl::ProgramFolder() : std::string(folder);
  {
    // Each block scopes its ini object, so one file's object is gone before the next is opened.
    rtl::TIniFile ini(rtl::PathJoin(dir, "User.ini"));
    TUserLook look = ReadUserLook(ini);
    g_FontName = std::move(look.FontName);
    g_FontSize = look.FontSize;
    g_SkinPath = std::move(look.SkinPath);
    g_IcoCacheDir = rtl::Trim(ini.ReadString("OPTIONS", "ICOCACHE", kDefaultIcoCacheDir));
    // A blank or whitespace-only value falls back to the default folder name.
    if (g_IcoCacheDir.empty()) g_IcoCacheDir = kDefaultIcoCacheDir;
    // The tab buttons and the suggestion rows look where the shell writes.
    SetIcoCacheDirName(g_IcoCacheDir);
    g_HistoryFile = ini.ReadString("OPTIONS", "URLCONFIG", kDefaultHistoryFile);
    g_FavoritesOption = ini.ReadBool("OPTIONS", "FAVORITES", false);
    g_SearchBaiduURL = ReadEndpoint(ini, TEndpoint::SearchBaidu);
    g_SearchGoogleURL = ReadEndpoint(ini, TEndpoint::SearchGoogle);
    g_SearchTaobaoURL = ReadEndpoint(ini, TEndpoint::SearchTaobao);
    // Must stay before the Config.ini block: DefaultFeedbackURL and ReadConfigVer's installer
    // default both read g_ConfigServer.
    g_ConfigServer = ReadEndpoint(ini, TEndpoint::Config);
  }
  {
    rtl::TIniFile ini(rtl::PathJoin(dir, "Config.ini"));
    g_CollectionURL = ini.ReadString("URL", "COLLECTION", kDefaultCollectionURL);
    g_HomeURL = ini.ReadString("URL", "HOME", kDefaultHomeURL);
    g_FeedbackURL = ini.ReadString("URL", "FEEBACK", DefaultFeedbackURL());
    g_WeiboURL = ini.ReadString("URL", "WEIBO", kDefaultWeiboURL);
  }
  // Version, address and hash come from one read, so they stay matched.
  TConfigVer ver = ReadConfigVer(dir);
  g_LastVer = std::move(ver.LastVer);
  g_DownloadURL = std::move(ver.DownloadURL);
  g_DownloadSHA256 = std::move(ver.SHA256);
}

std::string ConfigDocumentURL() { return g_ConfigServer + kConfigDocumentPath; }
std::string DefaultFeedbackURL() { return g_ConfigServer + kFeedbackPath; }
std::string DefaultDownloadURL() { return g_ConfigServer + kInstallerPath; }

TConfigVer ReadConfigVer(std::string_view folder) {
  rtl::TIniFile ini(rtl::PathJoin(folder, "Config.ini"));
  TConfigVer v;
  v.LastVer = ini.ReadString("VER", "LastVer", kDefaultLastVer);
  v.DownloadURL = ini.ReadString("VER", "DownloadURL", DefaultDownloadURL());
  v.SHA256 = ini.ReadString("VER", "SHA256", "");
  return v;
}

std::string FourPartVersion(std::string_view version) {
  const std::string v = rtl::Trim(version);
  if (v.empty()) return {};
  std::vector<std::string> parts;
  size_t start = 0;
  // At most four parts are taken: 1.2.3.4.5 gives 1.2.3.4.
  while (parts.size() < 4) {
    const size_t dot = v.find('.', start);
    const std::string part = v.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
    // Each part as a 16-bit number in decimal, as a version block holds it.
    parts.push_back(std::to_string(rtl::StrToIntDef(part, 0) & 0xFFFF));
    if (dot == std::string::npos) break;
    start = dot + 1;
  }
  while (parts.size() < 4) parts.push_back("0");
  return parts[0] + "." + parts[1] + "." + parts[2] + "." + parts[3];
}

// The file name is ignored; the result comes only from the build-time version.
std::string GetFileVersionString(std::string_view) { return FourPartVersion(QELM_VERSION); }
