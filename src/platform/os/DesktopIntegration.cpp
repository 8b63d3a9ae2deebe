#include "platform/os/DesktopIntegration.h"

#include <gio/gio.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "platform/rtl/SafeFile.h"

namespace os {

namespace {

constexpr const char* kSchemes[] = {"https", "http"};

std::string SchemeType(const std::string& scheme) { return "x-scheme-handler/" + scheme; }

// The application GIO knows by the desktop id (a MimeType key alone makes no handler: GIO reads
// associations from mimeinfo.cache and mimeapps.list only). GIO notices a
// new file in its application folders through a monitor, a moment later: ask again for up to
// a second.
GAppInfo* FindDesktopEntry(const std::string& id) {
  for (int i = 0; i < 20; ++i) {
    GList* all = g_app_info_get_all();
    GAppInfo* found = nullptr;
    for (GList* l = all; l; l = l->next) {
      auto* app = G_APP_INFO(l->data);
      const char* appId = g_app_info_get_id(app);
      if (!found && appId && id == appId) found = G_APP_INFO(g_object_ref(app));
    }
    g_list_free_full(all, g_object_unref);
    if (found) return found;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return nullptr;
}

bool Fail(std::string* error, std::string why) {
  if (error) *error = std::move(why);
  return false;
}

}  // namespace

std::string DesktopExecArgument(const std::string& path) {
  // Quoted only when it must be: readers that take Exec's first word as the program (xdg-mime)
  // then still find it.
  std::string quoted = path;
  if (path.empty() || path.find_first_of(" \t\n\"'\\><~|&;$*?#()`") != std::string::npos) {
    quoted = "\"";
    for (char c : path) {
      if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
      quoted += c;
    }
    quoted += '"';
  }
  // The string escaping of the value comes on top of the quoting.
  std::string out;
  for (char c : quoted) {
    if (c == '\\')
      out += "\\\\";
    else if (c == '%')
      out += "%%";
    else
      out += c;
  }
  return out;
}

std::string WebHandlerDesktopEntry(const TWebHandlerEntry& e) {
  return "[Desktop Entry]\n"
         "Type=Application\n"
         "Name=" + e.Name + "\n"
         "Exec=" + DesktopExecArgument(e.ProgramPath) + " %u\n"
         "MimeType=x-scheme-handler/http;x-scheme-handler/https;\n"
         "NoDisplay=true\n";
}

bool RegisterWebHandler(const TWebHandlerEntry& e, std::string* error) {
  const std::string& path = e.ProgramPath;
  if (path.empty() || path[0] != '/') return Fail(error, "the program path is not absolute");
  for (unsigned char c : path)
    if (c < 0x20 || c == 0x7F) return Fail(error, "the program path holds a control character");
  if (path.find('%') != std::string::npos) return Fail(error, "the program path holds a '%'");
  if (e.DesktopId.empty() || e.DesktopId.find('/') != std::string::npos)
    return Fail(error, "bad desktop id");

  // 1. The entry, in the user's own applications folder.
  const std::string folder = std::string(g_get_user_data_dir()) + "/applications";
  if (g_mkdir_with_parents(folder.c_str(), 0755) != 0) return Fail(error, "cannot make " + folder);
  const std::string file = folder + "/" + e.DesktopId;
  if (!rtl::ReplaceFileContents(file, WebHandlerDesktopEntry(e))) return Fail(error, "cannot write " + file);

  // 2. The default of both schemes, whether or not a choice existed.
  GAppInfo* info = FindDesktopEntry(e.DesktopId);
  if (!info) return Fail(error, "GIO does not see " + file);
  bool ok = true;
  std::string why;
  for (const char* scheme : kSchemes) {
    // Set again, GIO drops its own association lines: a choice already made stays as it is.
    if (DefaultHandlerOfScheme(scheme) == e.DesktopId) continue;
    GError* err = nullptr;
    if (!g_app_info_set_as_default_for_type(info, SchemeType(scheme).c_str(), &err)) {
      ok = false;
      why = err ? err->message : "cannot set the default";
    }
    if (err) g_error_free(err);
  }
  g_object_unref(info);
  if (!ok) return Fail(error, why);

  // 3. Both schemes now resolve to the entry.
  for (const char* scheme : kSchemes)
    if (DefaultHandlerOfScheme(scheme) != e.DesktopId)
      return Fail(error, std::string("the default of ") + scheme + " is not " + e.DesktopId);
  return true;
}

std::string DefaultHandlerOfScheme(const std::string& scheme) {
  GAppInfo* app = g_app_info_get_default_for_type(SchemeType(scheme).c_str(), FALSE);
  if (!app) return {};
  const char* id = g_app_info_get_id(app);
  std::string out = id ? id : "";
  g_object_unref(app);
  return out;
}

std::string RunningProgramPath() {
  char buf[4096];
  const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return {};
  return std::string(buf, size_t(n));
}

}  // namespace os
