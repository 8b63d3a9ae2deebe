// The shell's process-wide settings, read from User.ini and Config.ini beside the program, the
// page settings the Login reply carries, and the program's version text.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "dialogs/uUserFont.h"

// Page settings sent to the page host in the Login reply.
enum TNewPage : uint8_t { npCurr, npNew };
struct TConfig {
  TNewPage NewPage = npNew;
  bool IsSound = true;
  bool IsKillAD = false;
  uint16_t Percentage = 0;  // never set by the shell
};

// Filled by LoadConfig (with the user's font, dialogs/uUserFont.h); live until the process ends.
// Window thread only.
extern std::string g_SkinPath;      // User.ini [SKIN] PATH
extern std::string g_IcoCacheDir;   // User.ini [OPTIONS] ICOCACHE
extern std::string g_HistoryFile;   // User.ini [OPTIONS] URLCONFIG
extern bool g_FavoritesOption;      // User.ini [OPTIONS] FAVORITES: read, nothing depends on it
extern std::string g_CollectionURL; // Config.ini [URL] COLLECTION
extern std::string g_HomeURL;       // Config.ini [URL] HOME
extern std::string g_FeedbackURL;   // Config.ini [URL] FEEBACK
extern std::string g_WeiboURL;      // Config.ini [URL] WEIBO: the maker's microblog page
extern std::string g_LastVer;       // Config.ini [VER] LastVer
extern std::string g_DownloadURL;   // Config.ini [VER] DownloadURL
extern std::string g_DownloadSHA256; // Config.ini [VER] SHA256: the installer's, 64 hex digits
// The remote configuration's "scheme://host[:port]": User.ini [ENDPOINTS] CONFIG.
extern std::string g_ConfigServer;
extern std::string g_StartURL;      // the first command-line argument, as given
extern std::string g_Session;       // made by StartBr
// The search box's endpoints, "scheme://host[:port]": User.ini [ENDPOINTS] SEARCH_BAIDU,
// SEARCH_GOOGLE, SEARCH_TAOBAO; the defaults are link/uEndpoints.h's.
extern std::string g_SearchBaiduURL;
extern std::string g_SearchGoogleURL;
extern std::string g_SearchTaobaoURL;

// Built-in values of the settings a missing file or key leaves unset.
// (The font and skin defaults are skin/uUserLook.h's, shared with the other two programs.)
inline constexpr char kDefaultIcoCacheDir[] = "IcoCache";
inline constexpr char kDefaultHistoryFile[] = "Recent.ini";
inline constexpr char kDefaultCollectionURL[] = "http://www.vantri.example/collection/Collection.xml";
inline constexpr char kDefaultHomeURL[] = "http://www.vantri.example/";
inline constexpr char kDefaultWeiboURL[] = "http://weibo.vantri.example/";
inline constexpr char kDefaultLastVer[] = "1.0.0.0";
// The feedback page and the installer lie on the maker's site, the server of the configuration
// document (g_ConfigServer): without Config.ini their addresses are that site and these paths.
inline constexpr char kFeedbackPath[] = "/bbs/forum-41-1.html";
inline constexpr char kInstallerPath[] = "/download/Vantri浏览器.exe";
std::string DefaultFeedbackURL();
std::string DefaultDownloadURL();

// Where the configuration document lies on g_ConfigServer.
inline constexpr char kConfigDocumentPath[] = "/download/normal/config/Config.xml";
// g_ConfigServer + kConfigDocumentPath.
std::string ConfigDocumentURL();

// Config.ini's [VER] section as the file in folder holds it now; a missing file or key gives the
// default (the installer's on the g_ConfigServer read last). The version and the installer's address and hash are always taken together, so the
// hash belongs to the installer the address names.
struct TConfigVer {
  std::string LastVer = kDefaultLastVer;
  std::string DownloadURL;
  std::string SHA256;
};
TConfigVer ReadConfigVer(std::string_view folder);

// Reads User.ini, then Config.ini, from folder (the program's folder when empty). Section and
// key names match ignoring letter case; a missing file or key gives the default.
void LoadConfig(std::string_view folder = {});

// The program's version as "a.b.c.d": the version fixed at build time, padded with zeros to
// four parts. Empty when the build carried none. The file name is kept for the callers' form;
// a program file of ours carries no version block of its own.
std::string GetFileVersionString(std::string_view fileName);
// The four-part form of a dotted version ("1.0" gives "1.0.0.0"); empty for an empty text.
std::string FourPartVersion(std::string_view version);
