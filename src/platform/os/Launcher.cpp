#include "platform/os/Launcher.h"

#include <fcntl.h>
#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>
#include <linux/close_range.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <set>

namespace os {

namespace {

// Runs in the child between fork and exec, so only async-signal-safe calls. Close-on-exec rather
// than closed: GLib's own pipe, which reports a failed exec back, must stay open until the exec.
void KeepOnlyStandardDescriptors(gpointer) {
  if (::syscall(SYS_close_range, 3u, ~0u, CLOSE_RANGE_CLOEXEC) == 0) return;
  rlimit limit{};
  int highest = 1024;
  if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
    highest = static_cast<int>(limit.rlim_cur < 65536 ? limit.rlim_cur : 65536);
  for (int fd = 3; fd < highest; ++fd) ::fcntl(fd, F_SETFD, FD_CLOEXEC);
}

// A launch context whose environment is exactly what Spawn gives a program of the user's.
GAppLaunchContext* UserLaunchContext() {
  GAppLaunchContext* context = g_app_launch_context_new();
  const std::vector<std::string> env = UserProgramEnvironment();
  std::set<std::string> names;
  for (const std::string& e : env) names.insert(e.substr(0, e.find('=')));
  gchar** current = g_app_launch_context_get_environment(context);
  for (gchar** e = current; e && *e; ++e) {
    const std::string entry = *e;
    const std::string name = entry.substr(0, entry.find('='));
    if (!names.count(name)) g_app_launch_context_unsetenv(context, name.c_str());
  }
  g_strfreev(current);
  for (const std::string& e : env) {
    const size_t eq = e.find('=');
    if (eq == std::string::npos) continue;
    g_app_launch_context_setenv(context, e.substr(0, eq).c_str(), e.c_str() + eq + 1);
  }
  return context;
}

bool Fail(std::string* error, const std::string& why) {
  if (error) *error = why;
  return false;
}

bool FailWith(std::string* error, GError* err, const char* otherwise) {
  const std::string why = err && err->message ? err->message : otherwise;
  if (err) g_error_free(err);
  return Fail(error, why);
}

// The application with the URIs, through GIO: the whole Exec line, expanded as the desktop
// does, in the user's environment and with 0, 1 and 2 only.
bool LaunchApp(GAppInfo* app, const std::vector<std::string>& uris, std::string* error) {
  GList* list = nullptr;
  for (const std::string& u : uris) list = g_list_append(list, const_cast<char*>(u.c_str()));
  GAppLaunchContext* context = UserLaunchContext();
  GError* err = nullptr;
  gboolean ok = FALSE;
  if (G_IS_DESKTOP_APP_INFO(app))
    // No G_SPAWN_LEAVE_DESCRIPTORS_OPEN, so GLib marks ours close-on-exec as well; the child
    // setup says so whatever GLib's version does. An application started over D-Bus is the
    // session's child, not ours, and gets neither.
    ok = g_desktop_app_info_launch_uris_as_manager(G_DESKTOP_APP_INFO(app), list, context, G_SPAWN_SEARCH_PATH,
                                                   KeepOnlyStandardDescriptors, nullptr, nullptr, nullptr, &err);
  else
    ok = g_app_info_launch_uris(app, list, context, &err);
  g_object_unref(context);
  g_list_free(list);
  if (!ok) return FailWith(error, err, "the application could not be started");
  if (err) g_error_free(err);
  return true;
}

std::string FileURI(const std::string& path) {
  GFile* f = g_file_new_for_path(path.c_str());
  gchar* uri = g_file_get_uri(f);
  std::string out = uri ? uri : "";
  g_free(uri);
  g_object_unref(f);
  return out;
}

}  // namespace

TLaunchResult LaunchUserProgram(const TUserProgram& p, const std::string& workingFolder, uint32_t flags) {
  TLaunchResult r;
  if (!p.DesktopId.empty()) {
    GDesktopAppInfo* app = g_desktop_app_info_new(p.DesktopId.c_str());
    if (!app) {
      r.Error = "no application " + p.DesktopId;
      return r;
    }
    std::vector<std::string> uris;
    for (const std::string& f : p.Files) uris.push_back(FileURI(f));
    r.Ok = LaunchApp(G_APP_INFO(app), uris, &r.Error);
    g_object_unref(app);
    return r;
  }
  if (p.Argv.empty()) {
    r.Error = "nothing to start";
    return r;
  }
  const int32_t pid = Spawn(p.Argv[0], p.Argv, workingFolder, {}, flags);
  if (pid <= 0) {
    r.Error = std::strerror(pid < 0 ? -pid : ENOENT);
    return r;
  }
  r.Ok = true;
  r.Pid = pid;
  return r;
}

bool OpenWithDefaultApplication(const std::string& path, std::string* error) {
  if (path.empty()) return Fail(error, "no file");
  GFile* f = g_file_new_for_path(path.c_str());
  GError* err = nullptr;
  GAppInfo* app = g_file_query_default_handler(f, nullptr, &err);
  gchar* uri = g_file_get_uri(f);
  const std::string fileUri = uri ? uri : "";
  g_free(uri);
  g_object_unref(f);
  if (!app) return FailWith(error, err, "no application opens it");
  if (err) g_error_free(err);
  const bool ok = LaunchApp(app, {fileUri}, error);
  g_object_unref(app);
  return ok;
}

bool OpenWithSchemeHandler(const std::string& uri, std::string* error) {
  gchar* scheme = g_uri_parse_scheme(uri.c_str());
  if (!scheme) return Fail(error, "not an address");
  GAppInfo* app = g_app_info_get_default_for_uri_scheme(scheme);
  g_free(scheme);
  if (!app) return Fail(error, "no handler");
  const bool ok = LaunchApp(app, {uri}, error);
  g_object_unref(app);
  return ok;
}

}  // namespace os
