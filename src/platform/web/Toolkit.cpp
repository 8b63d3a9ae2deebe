#include "platform/web/Toolkit.h"

// Before the X headers, whose macros (None, ...) would break the gdiplus names.
#include "platform/gdiplus/GPText.h"

#include <gtk/gtk.h>
#include <gdk/gdkx.h>
#include <webkit2/webkit2.h>
#include <glib/gstdio.h>
#include <epoxy/egl.h>

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <cstdint>
#include <utility>

#include "platform/rtl/ProgramEnvironment.h"
#include "platform/rtl/System.h"
#include "platform/rtl/WebAddress.h"
#include "platform/web/WebContext.h"

namespace web {

namespace {

std::string g_DataFolder;
std::string g_CacheFolder;
uint32_t g_MemoryLimitMB = 0;  // 0: from the machine's memory
bool g_ContextMade = false;
// The hidden page whose web process the first page takes over (PrewarmEngine).
WebKitWebView* g_WarmView = nullptr;
// The address it loads, empty for a blank page, and what the engine asked about its navigation
// before any page took it up.
detail::TPreload g_Warm;

void ReleaseWarmView(GtkWidget* page, gpointer warm) {
  g_signal_handlers_disconnect_by_data(page, warm);
  gtk_widget_destroy(GTK_WIDGET(warm));
  g_object_unref(warm);
}

// The first page is in the prewarmed process for good once its load has committed: the blank
// page can go. Until then it keeps the process from ending for want of pages.
void OnFirstPageLoadChanged(WebKitWebView* page, WebKitLoadEvent event, gpointer warm) {
  if (event == WEBKIT_LOAD_COMMITTED || event == WEBKIT_LOAD_FINISHED) ReleaseWarmView(GTK_WIDGET(page), warm);
}

// A first page closed before it committed takes the blank page with it.
void OnFirstPageDestroyed(GtkWidget* page, gpointer warm) { ReleaseWarmView(page, warm); }

// Nobody has said yet where the first page goes: the address given is not requested until then.
gboolean HoldWarmDecision(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                          gpointer) {
  g_Warm.Hold(decision, type);
  return TRUE;
}

// The preloading page's own handlers carry this as their data.
void ForgetWarmHandlers(WebKitWebView* warm) { g_signal_handlers_disconnect_by_data(warm, &g_Warm); }

// A preloading page whose process ended is no use to the first page: it gets a fresh view.
void DropWarmView(WebKitWebView* warm, WebKitWebProcessTerminationReason, gpointer) {
  if (warm != g_WarmView) return;
  ForgetWarmHandlers(warm);
  g_Warm.IgnoreHeld();
  g_Warm.URL.clear();
  g_WarmView = nullptr;
  gtk_widget_destroy(GTK_WIDGET(warm));
  g_object_unref(warm);
}

// Whether GL on this display is Mesa's software rasteriser, as on a virtual or remote X server.
// Asked of the X display the engine's own GL uses, which it has initialised by then (or will
// find initialised), so it is left so. Drivers that cannot say are taken for hardware.
bool SoftwareRenderer() {
  GdkDisplay* gdk = gdk_display_get_default();
  if (!gdk || !GDK_IS_X11_DISPLAY(gdk)) return false;
  Display* x = gdk_x11_display_get_xdisplay(gdk);
  EGLDisplay egl = epoxy_has_egl_extension(EGL_NO_DISPLAY, "EGL_EXT_platform_x11")
                       ? eglGetPlatformDisplayEXT(EGL_PLATFORM_X11_EXT, x, nullptr)
                       : eglGetDisplay(reinterpret_cast<EGLNativeDisplayType>(x));
  if (egl == EGL_NO_DISPLAY || !eglInitialize(egl, nullptr, nullptr)) return false;
  if (!epoxy_has_egl_extension(egl, "EGL_MESA_query_driver")) return false;
  // Looked up by hand: the dispatcher finds a display's extension only on a current context.
  using TDriverName = const char* (*)(EGLDisplay);
  auto driverName = reinterpret_cast<TDriverName>(eglGetProcAddress("eglGetDisplayDriverName"));
  const char* driver = driverName ? driverName(egl) : nullptr;
  return driver && (std::strcmp(driver, "swrast") == 0 || std::strcmp(driver, "kms_swrast") == 0);
}

// Settings of the engine's processes, before it starts the first of them.
void ChooseEngineSettings() {
  // On a software rasteriser the engine's painting "on the GPU" is the processor's work through
  // GL, and each painting thread keeps a GL context and caches of its own (some 17 MB in every
  // page's process): the tiles are painted by the processor instead, and composited with GL as
  // before.
  if (SoftwareRenderer()) rtl::UseOwnSetting("WEBKIT_SKIA_ENABLE_CPU_RENDERING", "1");
}

}  // namespace

bool InitToolkit(int& argc, char**& argv) {
  if (ToolkitReady()) return true;
  // XEmbed exists only on X11: a Wayland display would make every plug a stray window.
  gp::InitFonts();
  rtl::UseOwnProgramEnvironment();  // the toolkit's and the engine's texts in Chinese, settings without a bus
  gdk_set_allowed_backends("x11");
  if (!gtk_init_check(&argc, &argv)) return false;
  return ToolkitReady();
}

bool InitToolkit() {
  int argc = 0;
  char** argv = nullptr;
  return InitToolkit(argc, argv);
}

bool ToolkitReady() {
  GdkDisplay* display = gdk_display_get_default();
  return display != nullptr && GDK_IS_X11_DISPLAY(display);
}

uint32_t WebProcessMemoryLimitMB() {
  if (g_MemoryLimitMB) return g_MemoryLimitMB;
  const long pages = sysconf(_SC_PHYS_PAGES), pageSize = sysconf(_SC_PAGE_SIZE);
  const uint64_t totalMB = pages > 0 && pageSize > 0 ? uint64_t(pages) * uint64_t(pageSize) / (1024 * 1024) : 4096;
  return static_cast<uint32_t>(std::clamp<uint64_t>(totalMB / 4, kMinWebProcessMemoryMB, kMaxWebProcessMemoryMB));
}

bool SetWebProcessMemoryLimitMB(uint32_t mb) {
  if (g_ContextMade) return false;
  g_MemoryLimitMB = mb;
  return true;
}

std::string WebDataFolder() {
  return g_DataFolder.empty() ? rtl::PathJoin(rtl::ProgramFolder(), rtl::kWebDataFolderName) : g_DataFolder;
}

std::string WebCacheFolder() {
  return g_CacheFolder.empty() ? rtl::PathJoin(rtl::ProgramFolder(), rtl::kWebCacheFolderName) : g_CacheFolder;
}

void PrewarmEngine(const std::string& firstAddress) {
  static bool done = false;
  if (done || !ToolkitReady()) return;
  done = true;
  // Creating a view starts the network process; a load, even of a blank page, a web process.
  g_WarmView = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", detail::SharedWebContext(),
                                            "settings", detail::SharedSettings(), "user-content-manager",
                                            detail::SharedUserContent(), nullptr));
  g_object_ref_sink(g_WarmView);
  // The page itself starts in the new process: no blank page to make there first.
  g_Warm.URL = firstAddress.empty() ? std::string() : rtl::NormalizeAddress(firstAddress);
  if (!g_Warm.URL.empty()) {
    g_signal_connect(g_WarmView, "decide-policy", G_CALLBACK(HoldWarmDecision), &g_Warm);
    g_signal_connect(g_WarmView, "web-process-terminated", G_CALLBACK(DropWarmView), &g_Warm);
  }
  webkit_web_view_load_uri(g_WarmView, g_Warm.URL.empty() ? "about:blank" : g_Warm.URL.c_str());
}

namespace detail {

void TPreload::IgnoreHeld() {
  for (auto& held : std::exchange(Held, {})) {
    webkit_policy_decision_ignore(held.first);
    g_object_unref(held.first);
  }
}

WebKitWebView* NewPageView(TPreload& preload) {
  if (g_WarmView && !g_Warm.URL.empty()) {
    WebKitWebView* warm = std::exchange(g_WarmView, nullptr);
    ForgetWarmHandlers(warm);
    preload = std::exchange(g_Warm, {});
    g_object_force_floating(G_OBJECT(warm));  // the caller sinks it, as any new view
    return warm;
  }
  if (!g_WarmView)
    return WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", SharedWebContext(),
                                        "settings", SharedSettings(), "user-content-manager",
                                        SharedUserContent(), nullptr));
  // A related view shares its web process (and so its context); the engine keeps a process
  // that has shown only a blank page for the first real navigation.
  WebKitWebView* warm = std::exchange(g_WarmView, nullptr);
  WebKitWebView* page = WEBKIT_WEB_VIEW(
      g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", warm, "settings", SharedSettings(), "user-content-manager",
                   SharedUserContent(), nullptr));
  g_signal_connect(page, "load-changed", G_CALLBACK(OnFirstPageLoadChanged), warm);
  g_signal_connect(page, "destroy", G_CALLBACK(OnFirstPageDestroyed), warm);
  return page;
}

WebKitWebContext* SharedWebContext() {
  static WebKitWebContext* context = [] {
    ChooseEngineSettings();
    g_DataFolder = WebDataFolder();
    g_CacheFolder = WebCacheFolder();
    g_mkdir_with_parents(g_DataFolder.c_str(), 0700);
    g_mkdir_with_parents(g_CacheFolder.c_str(), 0700);
    WebKitWebsiteDataManager* data = webkit_website_data_manager_new(
        "base-data-directory", g_DataFolder.c_str(), "base-cache-directory", g_CacheFolder.c_str(),
        nullptr);
    // Cookies outlive the run, as users of a browser expect; the engine alone keeps them in memory.
    std::string cookies = rtl::PathJoin(g_DataFolder, "cookies.sqlite");
    webkit_cookie_manager_set_persistent_storage(webkit_website_data_manager_get_cookie_manager(data),
                                                 cookies.c_str(), WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
    // A page that takes memory without end has its web process ended at the bound (its tab shows
    // the notice); the engine frees what it can well before.
    g_ContextMade = true;
    WebKitMemoryPressureSettings* memory = webkit_memory_pressure_settings_new();
    webkit_memory_pressure_settings_set_memory_limit(memory, WebProcessMemoryLimitMB());
    webkit_memory_pressure_settings_set_kill_threshold(memory, 1.0);
    // Checked every second, not every thirty: a runaway page grows by gigabytes in that time.
    webkit_memory_pressure_settings_set_poll_interval(memory, 1.0);
    WebKitWebContext* c = WEBKIT_WEB_CONTEXT(g_object_new(WEBKIT_TYPE_WEB_CONTEXT, "website-data-manager", data,
                                                          "memory-pressure-settings", memory, nullptr));
    webkit_memory_pressure_settings_free(memory);
    g_object_unref(data);  // the context holds it
    webkit_web_context_set_cache_model(c, WEBKIT_CACHE_MODEL_WEB_BROWSER);
    WatchDownloads(c);
    return c;
  }();
  return context;
}

WebKitSettings* SharedSettings() {
  static WebKitSettings* settings = [] {
    WebKitSettings* s = webkit_settings_new();
    // Script pop-ups must reach the page's new-window handler, which decides about them; with
    // this off the engine drops window.open() without a click before anyone hears of it.
    webkit_settings_set_javascript_can_open_windows_automatically(s, TRUE);
    webkit_settings_set_enable_developer_extras(s, FALSE);
    // A page that declares no charset is read in the system code page, as the desktop's pages
    // of this language are written.
    webkit_settings_set_default_charset(s, "GBK");
    // A page lives in a plug inside the shell's window, in another process: the engine would
    // fill the plug's bounds, not the screen, and tell the page it succeeded. Refused instead.
    webkit_settings_set_enable_fullscreen(s, FALSE);
    return s;
  }();
  return settings;
}

namespace {

// With fullscreen off the engine leaves the API out: requestFullscreen() is refused as the
// standard refuses it, a rejected promise and "fullscreenerror" fired at the element that asked
// (bubbling to its document), so a page that asks hears no, and its own exit button is never
// stuck. The handler properties onfullscreenerror and onfullscreenchange run as the standard's.
constexpr char kRefuseFullscreen[] = R"JS(
(() => {
  const no = () => new TypeError('全屏不可用');
  const refuse = function () {
    const target = this instanceof Node && this.isConnected ? this : (this && this.ownerDocument) || document;
    Promise.resolve().then(() => target.dispatchEvent(new Event('fullscreenerror', { bubbles: true, composed: true })));
    return Promise.reject(no());
  };
  const define = (proto, name, d) => {
    if (!(name in proto)) Object.defineProperty(proto, name, Object.assign({ configurable: true }, d));
  };
  const handlers = new WeakMap();
  const handler = (proto, type) => define(proto, 'on' + type, {
    get() { const h = handlers.get(this); return (h && h[type] && h[type].fn) || null; },
    set(fn) {
      let h = handlers.get(this);
      if (!h) handlers.set(this, h = {});
      if (h[type]) this.removeEventListener(type, h[type].listener);
      h[type] = null;
      if (typeof fn !== 'function') return;
      const listener = function (e) { if (fn.call(this, e) === false) e.preventDefault(); };
      this.addEventListener(type, listener);
      h[type] = { fn, listener };
    },
  });
  for (const proto of [Element.prototype, Document.prototype])
    for (const type of ['fullscreenerror', 'fullscreenchange']) handler(proto, type);
  define(Element.prototype, 'requestFullscreen', { value: refuse, writable: true });
  define(Document.prototype, 'exitFullscreen', { value: () => Promise.reject(no()), writable: true });
  define(Document.prototype, 'fullscreenEnabled', { get: () => false });
  define(Document.prototype, 'fullscreenElement', { get: () => null });
})();
)JS";

}  // namespace

WebKitUserContentManager* SharedUserContent() {
  static WebKitUserContentManager* content = [] {
    WebKitUserContentManager* m = webkit_user_content_manager_new();
    WebKitUserScript* script = webkit_user_script_new(kRefuseFullscreen, WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                                                      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(m, script);
    webkit_user_script_unref(script);
    return m;
  }();
  return content;
}

}  // namespace detail

}  // namespace web
