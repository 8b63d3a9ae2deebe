#include "platform/os/TextViewer.h"

#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>

#include <cstring>

namespace os {

namespace {

// A browser names web pages among what it opens, or says so in its categories.
bool IsWebBrowser(GAppInfo* app) {
  if (const char** types = g_app_info_get_supported_types(app))
    for (const char** t = types; *t; ++t)
      if (!std::strcmp(*t, "text/html") || !std::strcmp(*t, "application/xhtml+xml") ||
          !std::strcmp(*t, "x-scheme-handler/http") || !std::strcmp(*t, "x-scheme-handler/https"))
        return true;
  if (G_IS_DESKTOP_APP_INFO(app))
    if (const char* categories = g_desktop_app_info_get_categories(G_DESKTOP_APP_INFO(app)))
      if (std::strstr(categories, "WebBrowser")) return true;
  return false;
}

}  // namespace

std::string DefaultTextViewer() {
  GAppInfo* app = g_app_info_get_default_for_type("text/plain", FALSE);
  if (!app) return {};
  std::string id;
  const bool terminal = G_IS_DESKTOP_APP_INFO(app) && g_desktop_app_info_get_boolean(G_DESKTOP_APP_INFO(app), "Terminal");
  // By its entry, so that what starts is the whole Exec line and not its first word alone.
  const char* appId = g_app_info_get_id(app);
  if (!terminal && !IsWebBrowser(app) && G_IS_DESKTOP_APP_INFO(app) && appId && *appId) id = appId;
  g_object_unref(app);
  return id;
}

}  // namespace os
