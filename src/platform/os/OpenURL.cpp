#include "platform/os/OpenURL.h"

#include <gio/gio.h>

#include <strings.h>

#include "platform/rtl/ProgramEnvironment.h"

namespace os {

bool IsWebURL(const std::string& url) {
  return strncasecmp(url.c_str(), "http://", 7) == 0 || strncasecmp(url.c_str(), "https://", 8) == 0;
}

bool OpenURL(const std::string& url, std::string* error) {
  if (!IsWebURL(url) || url.find_first_of("\r\n") != std::string::npos) {
    if (error) *error = "not an http or https address";
    return false;
  }
  // The desktop's application runs in the user's environment, not in what we set for ours.
  GAppLaunchContext* context = g_app_launch_context_new();
  for (const auto& [name, value] : rtl::UserEnvironment()) {
    if (value) g_app_launch_context_setenv(context, name.c_str(), value->c_str());
    else g_app_launch_context_unsetenv(context, name.c_str());
  }
  GError* err = nullptr;
  const gboolean ok = g_app_info_launch_default_for_uri(url.c_str(), context, &err);
  g_object_unref(context);
  if (!ok) {
    if (error) *error = err ? err->message : "no handler";
    if (err) g_error_free(err);
    return false;
  }
  return true;
}

}  // namespace os
