// httplib and gtest before the X headers, whose macros (None, Status, Success) clash with them.
#include <httplib.h>
#include <gtest/gtest.h>

#include "WebTestSupport.h"

#include <gdk/gdkx.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <gio/gio.h>

#include "platform/rtl/System.h"
#include "platform/web/Toolkit.h"
#include "platform/web/WebBrowser.h"

namespace webtest {

// Byte i is 'a' + i % 26, so a byte's value gives its offset modulo 26: for n = 28 the body is the
// alphabet followed by "ab".
std::string Body(size_t n) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) s[i] = char('a' + i % 26);
  return s;
}

// The compressor sits between the converter stream and a growable memory stream, and level -1
// selects zlib's default compression.
std::string Gzip(const std::string& bytes) {
  GZlibCompressor* compressor = g_zlib_compressor_new(G_ZLIB_COMPRESSOR_FORMAT_GZIP, -1);
  GOutputStream* memory = g_memory_output_stream_new_resizable();
  GOutputStream* out = g_converter_output_stream_new(memory, G_CONVERTER(compressor));
  g_output_stream_write_all(out, bytes.data(), bytes.size(), nullptr, nullptr, nullptr);
  // Closing the converter flushes the compressor and writes the gzip trailer into memory; the data
  // must be read only after this, or the result is truncated.
  g_output_stream_close(out, nullptr, nullptr);
  std::string gz(static_cast<const char*>(g_memory_output_stream_get_data(G_MEMORY_OUTPUT_STREAM(memory))),
                 g_memory_output_stream_get_data_size(G_MEMORY_OUTPUT_STREAM(memory)));
  g_object_unref(out);
  g_object_unref(memory);
  g_object_unref(compressor);
  return gz;
}

std::string ReadAll(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::vector<std::string> FolderNames(const std::filesystem::path& folder) {
  std::vector<std::string> out;
  // Only direct entries are listed, not those in subfolders. Iteration order is unspecified, so
  // sorting is what lets tests compare the names with fixed lists. A missing folder throws.
  for (const auto& e : std::filesystem::directory_iterator(folder)) out.push_back(e.path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

namespace {

// The toolkit on the test display, and a program folder of its own so the web context's data
// and cache folders never land in the build tree.
class TWebEnvironment : public testing::Environment {
 public:
  // Runs once before any test. mkdtemp replaces the X's with a unique suffix and creates the
  // folder. A failing ASSERT only returns from SetUp, which gtest reports as a failure.
  void SetUp() override {
    char pattern[] = "/tmp/qelm-web-test-XXXXXX";
    const char* dir = mkdtemp(pattern);
    ASSERT_NE(dir, nullptr);
    m_Folder = dir;
    rtl::SetProgramFolder(m_Folder);
    ASSERT_TRUE(web::InitToolkit()) << "no X display (tests run under xvfb-run)";
  }
  void TearDown() override {
    std::error_code ec;
    // The error_code overload keeps a failed removal from throwing during teardown.
    std::filesystem::remove_all(m_Folder, ec);
  }

 private:
  std::string m_Folder;
};

// Registered during static initialization so the environment exists before any test starts; gtest
// takes ownership of the object.
const testing::Environment* const g_Environment = testing::AddGlobalTestEnvironment(new TWebEnvironment);

// Does nothing and returns CONTINUE, so the source keeps firing until WaitUntil removes it.
gboolean Tick(gpointer) { return G_SOURCE_CONTINUE; }

}  // namespace

// The callback's success flag is ignored: the text comes back either way. On a time-out the value
// stays empty and the test fails without stopping.
std::string RunScriptAndWait(web::TWebBrowser& browser, const std::string& script) {
  bool done = false;
  std::string value;
  browser.RunScript(script, [&](bool, const std::string& v) {
    value = v;
    done = true;
  });
  EXPECT_TRUE(WaitUntil([&] { return done; })) << script;
  return value;
}

// The condition is checked before the first iteration, so a condition that already holds returns
// without running the loop. Each blocking iteration wakes at least every 20 ms, so the deadline is
// overshot only by about one tick plus handler time.
bool WaitUntil(const std::function<bool()>& cond, double seconds) {
  // A ticking source keeps the blocking iteration from sleeping past the deadline.
  guint tick = g_timeout_add(20, Tick, nullptr);
  auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  bool ok = cond();
  while (!ok && std::chrono::steady_clock::now() < deadline) {
    g_main_context_iteration(nullptr, TRUE);
    ok = cond();
  }
  g_source_remove(tick);
  return ok;
}

// The condition is never true, so the loop runs for the whole period.
void Pump(double seconds) {
  WaitUntil([] { return false; }, seconds);
}

// ---------------------------------------------------------------------------------------------

TFixtureServer::TFixtureServer() : m_Server(std::make_unique<httplib::Server>()) {
  // One request per connection: a kept-alive connection would hold up stop() for seconds.
  m_Server->set_keep_alive_max_count(1);
  // A form posted to a path gets that path's body too.
  auto serve = [this](const httplib::Request& req, httplib::Response& res) {
    // Runs on the server's threads. The lock covers the whole handler, and a hit is counted before
    // any hold, so a held request already shows in Hits.
    std::unique_lock<std::mutex> lock(m_Lock);
    ++m_Hits[req.path];
    // wait_for releases m_Lock while blocked, so Release and the other members can take it. After
    // 30 seconds the request goes on without a release.
    if (req.path == m_Held) m_Gate.wait_for(lock, std::chrono::seconds(30), [this] { return m_Released; });
    // Login paths are checked before plain bodies, so AddLogin on a path overrides Add for it.
    if (auto l = m_Logins.find(req.path); l != m_Logins.end()) {
      if (req.get_header_value("Authorization") == l->second.Authorization) {
        res.set_content(l->second.Body, "text/html");
      } else {
        res.status = 401;
        res.set_header("WWW-Authenticate", "Basic realm=\"" + l->second.Realm + "\"");
        res.set_content("<html><head><title>denied</title></head><body>denied</body></html>", "text/html");
      }
      return;
    }
    auto it = m_Bodies.find(req.path);
    if (it == m_Bodies.end()) {
      res.status = 404;
      res.set_content("<html><body>not here</body></html>", "text/html");
      return;
    }
    res.set_content(it->second.first, it->second.second);
  };
  // The ".*" pattern matches every path, so all GET and POST requests reach the same handler.
  m_Server->Get(".*", serve);
  m_Server->Post(".*", serve);
  // Port 0 asks the system for a free port; the port is bound before the thread starts, so URL
  // works at once.
  m_Port = m_Server->bind_to_any_port("127.0.0.1");
  // The wait below is capped at 500 × 10 ms, about five seconds.
  m_Thread = std::thread([this] { m_Server->listen_after_bind(); });
  // The port is bound already, so connections queue until the loop runs; wait for it anyway.
  for (int i = 0; i < 500 && !m_Server->is_running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

// Release comes first so that a request held in the handler wakes up; the listening thread is
// joined only after stop.
TFixtureServer::~TFixtureServer() {
  Release();
  m_Server->stop();
  if (m_Thread.joinable()) m_Thread.join();
}

void TFixtureServer::Add(const std::string& path, const std::string& body, const std::string& type) {
  std::lock_guard<std::mutex> lock(m_Lock);
  // Adding the same path again replaces its body and type.
  m_Bodies[path] = {body, type};
}

std::string TFixtureServer::URL(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(m_Port) + path;
}

// Only one path is held at a time. After Release, m_Held keeps its value but m_Released stays
// true, so later requests pass until Hold is called again.
void TFixtureServer::Hold(const std::string& path) {
  std::lock_guard<std::mutex> lock(m_Lock);
  m_Held = path;
  m_Released = false;
}

void TFixtureServer::Release() {
  {
    std::lock_guard<std::mutex> lock(m_Lock);
    m_Released = true;
  }
  // Notifying after the lock is dropped lets woken handlers take m_Lock at once.
  m_Gate.notify_all();
}

void TFixtureServer::AddLogin(const std::string& path, const std::string& realm, const std::string& user,
                              const std::string& password, const std::string& body) {
  // Encodes "user:password" with its exact byte length; for user "u" and password "p" the expected
  // header is "Basic dTpw". The header must match exactly.
  gchar* encoded = g_base64_encode(reinterpret_cast<const guchar*>((user + ":" + password).data()), user.size() + 1 + password.size());
  std::lock_guard<std::mutex> lock(m_Lock);
  m_Logins[path] = {realm, std::string("Basic ") + encoded, body};
  g_free(encoded);
}

// Returns 0 for a path that has never been requested.
int TFixtureServer::Hits(const std::string& path) const {
  std::lock_guard<std::mutex> lock(m_Lock);
  auto it = m_Hits.find(path);
  return it == m_Hits.end() ? 0 : it->second;
}

// ---------------------------------------------------------------------------------------------

TTestWindow::TTestWindow(GtkWidget* child, int width, int height) {
  m_Window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  // The extra reference keeps m_Window valid until the destructor's unref, after
  // gtk_widget_destroy.
  g_object_ref(m_Window);
  gtk_window_set_default_size(GTK_WINDOW(m_Window), width, height);
  gtk_container_add(GTK_CONTAINER(m_Window), child);
  gtk_widget_show_all(m_Window);
  // Waits until the child is mapped and has an allocated width above one pixel, so input sent
  // later lands on a realized, laid-out widget.
  WaitUntil([&] { return gtk_widget_get_mapped(child) && gtk_widget_get_allocated_width(child) > 1; });
}

TTestWindow::~TTestWindow() {
  // The child belongs to its owner: take it out before the window goes.
  if (GtkWidget* child = gtk_bin_get_child(GTK_BIN(m_Window))) gtk_container_remove(GTK_CONTAINER(m_Window), child);
  gtk_widget_destroy(m_Window);
  g_object_unref(m_Window);
}

namespace {

// Milliseconds of the monotonic clock, cut to the 32 bits that event timestamps hold.
guint32 Now() { return static_cast<guint32>(g_get_monotonic_time() / 1000); }

GdkDevice* Pointer() {
  return gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_display_get_default()));
}

GdkDevice* Keyboard() {
  return gdk_seat_get_keyboard(gdk_display_get_default_seat(gdk_display_get_default()));
}

// Root coordinates are the window's screen origin plus the local point: an origin of (100, 50) and
// a point of (10, 20) give (110, 70).
void FillRoot(GdkWindow* window, double x, double y, gdouble* rx, gdouble* ry) {
  gint ox = 0, oy = 0;
  gdk_window_get_origin(window, &ox, &oy);
  *rx = ox + x;
  *ry = oy + y;
}

}  // namespace

void SendMotion(GtkWidget* widget, double x, double y) {
  GdkWindow* window = gtk_widget_get_window(widget);
  GdkEvent* e = gdk_event_new(GDK_MOTION_NOTIFY);
  // The event takes its own reference because gdk_event_free releases the event's window.
  e->motion.window = GDK_WINDOW(g_object_ref(window));
  e->motion.send_event = TRUE;
  e->motion.time = Now();
  e->motion.x = x;
  e->motion.y = y;
  FillRoot(window, x, y, &e->motion.x_root, &e->motion.y_root);
  gdk_event_set_device(e, Pointer());
  // Dispatched at once in this process, with no round trip through the X server.
  gtk_main_do_event(e);
  gdk_event_free(e);
}

void SendClick(GtkWidget* widget, double x, double y, guint button) {
  // Motion first, so the widget has seen the pointer at the point before the press.
  SendMotion(widget, x, y);
  GdkWindow* window = gtk_widget_get_window(widget);
  for (GdkEventType type : {GDK_BUTTON_PRESS, GDK_BUTTON_RELEASE}) {
    GdkEvent* e = gdk_event_new(type);
    e->button.window = GDK_WINDOW(g_object_ref(window));
    e->button.send_event = TRUE;
    e->button.time = Now();
    e->button.x = x;
    e->button.y = y;
    e->button.button = button;
    // A release carries the mask of the button still down; buttons other than 1 and 2 all get the
    // button-3 mask.
    if (type == GDK_BUTTON_RELEASE)
      e->button.state = button == 1 ? GDK_BUTTON1_MASK : button == 2 ? GDK_BUTTON2_MASK : GDK_BUTTON3_MASK;
    FillRoot(window, x, y, &e->button.x_root, &e->button.y_root);
    gdk_event_set_device(e, Pointer());
    gtk_main_do_event(e);
    gdk_event_free(e);
  }
}

void SendScroll(GtkWidget* widget, double x, double y, GdkScrollDirection direction, GdkModifierType state) {
  SendMotion(widget, x, y);
  GdkWindow* window = gtk_widget_get_window(widget);
  GdkEvent* e = gdk_event_new(GDK_SCROLL);
  e->scroll.window = GDK_WINDOW(g_object_ref(window));
  e->scroll.send_event = TRUE;
  e->scroll.time = Now();
  e->scroll.x = x;
  e->scroll.y = y;
  e->scroll.direction = direction;
  e->scroll.state = state;
  FillRoot(window, x, y, &e->scroll.x_root, &e->scroll.y_root);
  gdk_event_set_device(e, Pointer());
  gtk_main_do_event(e);
  gdk_event_free(e);
}

void SendKey(GtkWidget* widget, guint keyval, GdkModifierType state) {
  GdkWindow* window = gtk_widget_get_window(widget);
  GdkKeymapKey* keys = nullptr;
  gint count = 0;
  guint16 code = 0;
  // The first keymap entry gives the hardware keycode; a keyval with no key keeps code 0. Press
  // and release share one timestamp.
  if (gdk_keymap_get_entries_for_keyval(gdk_keymap_get_for_display(gdk_display_get_default()), keyval,
                                        &keys, &count) && count > 0)
    code = static_cast<guint16>(keys[0].keycode);
  g_free(keys);
  guint32 time = Now();
  for (GdkEventType type : {GDK_KEY_PRESS, GDK_KEY_RELEASE}) {
    GdkEvent* e = gdk_event_new(type);
    e->key.window = GDK_WINDOW(g_object_ref(window));
    e->key.send_event = TRUE;
    e->key.time = time;
    e->key.state = state;
    e->key.keyval = keyval;
    e->key.hardware_keycode = code;
    gdk_event_set_device(e, Keyboard());
    gtk_main_do_event(e);
    gdk_event_free(e);
  }
}

// The last visible match in list order wins; g_list_free frees only the list, not the windows.
GtkWindow* ShownToplevel(GType type) {
  GtkWindow* found = nullptr;
  GList* tops = gtk_window_list_toplevels();
  for (GList* l = tops; l; l = l->next)
    if (G_TYPE_CHECK_INSTANCE_TYPE(l->data, type) && gtk_widget_get_visible(GTK_WIDGET(l->data)))
      found = GTK_WINDOW(l->data);
  g_list_free(tops);
  return found;
}

std::string MakePng(int width, int height, guint32 rgba) {
  // gdk_pixbuf_fill takes the colour packed as 0xRRGGBBAA, so 0xff0000ff fills with opaque red.
  GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, width, height);
  gdk_pixbuf_fill(pixbuf, rgba);
  gchar* buffer = nullptr;
  gsize size = 0;
  gdk_pixbuf_save_to_buffer(pixbuf, &buffer, &size, "png", nullptr, nullptr);
  std::string out(buffer, size);
  g_free(buffer);
  g_object_unref(pixbuf);
  return out;
}

// ---------------------------------------------------------------------------------------------

bool TChildProcess::Start(const std::string& path, const std::vector<std::string>& args) {
  // The child reads stdin from in[0] and writes stdout to out[1]; the parent keeps in[1] and
  // out[0].
  int in[2], out[2];
  if (pipe(in) != 0 || pipe(out) != 0) return false;
  m_Pid = fork();
  if (m_Pid == 0) {
    dup2(in[0], 0);
    dup2(out[1], 1);
    close(in[0]); close(in[1]); close(out[0]); close(out[1]);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(path.c_str()));
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(path.c_str(), argv.data());
    // Reached only when execv fails; _exit skips the parent's exit handlers in the forked copy.
    _exit(127);
  }
  close(in[0]);
  close(out[1]);
  m_In = in[1];
  m_Out = out[0];
  // A non-blocking read end lets ReadLine's read return at once when no data is there, so the main
  // loop keeps running.
  fcntl(m_Out, F_SETFL, fcntl(m_Out, F_GETFL) | O_NONBLOCK);
  return m_Pid > 0;
}

TChildProcess::~TChildProcess() {
  if (m_In >= 0) close(m_In);  // the helper ends at the end of its input
  if (m_Pid > 0) {
    int status = 0;
    // The child gets up to 100 × 20 ms, about two seconds, to exit after its input closes; then it
    // is killed and reaped with a blocking wait.
    for (int i = 0; i < 100 && waitpid(m_Pid, &status, WNOHANG) == 0; ++i) usleep(20000);
    if (waitpid(m_Pid, &status, WNOHANG) == 0) {
      kill(m_Pid, SIGKILL);
      waitpid(m_Pid, &status, 0);
    }
  }
  if (m_Out >= 0) close(m_Out);
}

bool TChildProcess::ReadLine(std::string& line, double seconds) {
  bool eof = false;
  // Returns a buffered line first; otherwise it reads at most one chunk and returns false, setting
  // eof when read returns 0.
  auto take = [&] {
    size_t nl = m_Buffer.find('\n');
    if (nl != std::string::npos) {
      line = m_Buffer.substr(0, nl);
      m_Buffer.erase(0, nl + 1);
      return true;
    }
    char chunk[512];
    ssize_t n = read(m_Out, chunk, sizeof chunk);
    if (n > 0) m_Buffer.append(chunk, static_cast<size_t>(n));
    if (n == 0) eof = true;
    return false;
  };
  // At end of output the wait ends and the result is false; any text after the last newline is
  // never returned.
  return WaitUntil([&] { return take() || (eof && !take()); }, seconds) && !eof;
}

// Lines that do not match are consumed and discarded; each ReadLine gets only the time left, and
// an empty prefix matches the first line.
bool TChildProcess::WaitForLine(const std::string& prefix, std::string& line, double seconds) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < deadline) {
    double left = std::chrono::duration<double>(deadline - std::chrono::steady_clock::now()).count();
    if (!ReadLine(line, left)) return false;
    if (line.compare(0, prefix.size(), prefix) == 0) return true;
  }
  return false;
}

void TChildProcess::WriteLine(const std::string& line) {
  std::string l = line + "\n";
  // A failed write is ignored; the caller finds out through a failed read or wait.
  if (m_In >= 0 && write(m_In, l.data(), l.size()) < 0) { /* the helper is gone; the wait fails */ }
}

bool TChildProcess::Running() {
  int status = 0;
  // waitpid with WNOHANG reaps a child that has exited, so false follows from then on.
  return m_Pid > 0 && waitpid(m_Pid, &status, WNOHANG) == 0;
}

// ---------------------------------------------------------------------------------------------

std::vector<guint32> CaptureWindow(unsigned long xid, int& width, int& height) {
  std::vector<guint32> pixels;
  Display* display = GDK_DISPLAY_XDISPLAY(gdk_display_get_default());
  GdkDisplay* gdisplay = gdk_display_get_default();
  // The trap keeps X errors from a vanished or unmapped window out of the default handler while
  // attributes and image are fetched.
  gdk_x11_display_error_trap_push(gdisplay);
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(display, xid, &attributes)) {
    gdk_x11_display_error_trap_pop_ignored(gdisplay);
    return pixels;
  }
  // The width and height are set only when the window's attributes could be read.
  width = attributes.width;
  height = attributes.height;
  XImage* image = XGetImage(display, xid, 0, 0, width, height, AllPlanes, ZPixmap);
  // BadMatch when the window is unmapped: the caller simply tries again.
  gdk_x11_display_error_trap_pop_ignored(gdisplay);
  if (!image) return pixels;
  pixels.reserve(static_cast<size_t>(width) * height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      unsigned long p = XGetPixel(image, x, y);
      // Each channel is masked and shifted down by its mask's trailing zeros: with red_mask
      // 0xff0000 and pixel 0x123456, r is 0x12.
      guint32 r = (p & image->red_mask) >> __builtin_ctzl(image->red_mask);
      guint32 g = (p & image->green_mask) >> __builtin_ctzl(image->green_mask);
      guint32 b = (p & image->blue_mask) >> __builtin_ctzl(image->blue_mask);
      pixels.push_back((r << 16) | (g << 8) | b);
    }
  XDestroyImage(image);
  return pixels;
}

}  // namespace webtest
