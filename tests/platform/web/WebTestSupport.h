// Test support for the web layer: the toolkit under the test display, a local HTTP server with
// fixture pages, main-loop waits with generous time-outs, synthesized input and a child process.
#pragma once

#include <gtk/gtk.h>

#include "support/TestProcess.h"

#include <chrono>
#include <filesystem>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace web {
class TWebBrowser;
}

namespace httplib {
class Server;
}

namespace webtest {

// A body of n bytes that tells where each byte was.
std::string Body(size_t n);
// The gzip form of the bytes.
std::string Gzip(const std::string& bytes);
std::string ReadAll(const std::filesystem::path& p);
// The names in a folder, sorted.
std::vector<std::string> FolderNames(const std::filesystem::path& folder);

// Runs the main loop until cond() is true or the time-out passes; true when cond() held.
bool WaitUntil(const std::function<bool()>& cond, double seconds = 15.0);
// Runs the main loop for a while (only to let echoes arrive after a positive wait).
void Pump(double seconds);
using testsupport::TClosedPort;

// Runs a script in the page and waits for its value as text (a failure is a test failure).
std::string RunScriptAndWait(web::TWebBrowser& browser, const std::string& script);

// An HTTP server on 127.0.0.1 with an ephemeral port, serving fixed bodies by path.
class TFixtureServer {
 public:
  TFixtureServer();
  ~TFixtureServer();
  void Add(const std::string& path, const std::string& body, const std::string& type = "text/html");
  std::string URL(const std::string& path) const;  // "http://127.0.0.1:port" + path
  int Port() const { return m_Port; }
  int Hits(const std::string& path) const;
  // Requests for path get body only with HTTP basic authentication as user and password; others
  // get 401 with a challenge for realm.
  void AddLogin(const std::string& path, const std::string& realm, const std::string& user,
                const std::string& password, const std::string& body);
  // Requests for the path wait (without an answer) until Release or the server's end.
  void Hold(const std::string& path);
  void Release();

 private:
  std::unique_ptr<httplib::Server> m_Server;
  std::thread m_Thread;
  int m_Port = 0;
  mutable std::mutex m_Lock;
  std::map<std::string, std::pair<std::string, std::string>> m_Bodies;
  std::map<std::string, int> m_Hits;
  struct TLogin {
    std::string Realm, Authorization, Body;
  };
  std::map<std::string, TLogin> m_Logins;
  std::string m_Held;
  bool m_Released = false;
  std::condition_variable m_Gate;
};

// A top-level window showing one widget, so it is realized and can receive input.
class TTestWindow {
 public:
  explicit TTestWindow(GtkWidget* child, int width = 400, int height = 300);
  ~TTestWindow();
  GtkWidget* Window() const { return m_Window; }

 private:
  GtkWidget* m_Window;
};

// Input as the toolkit would deliver it from the X server, sent to the widget's own window.
void SendMotion(GtkWidget* widget, double x, double y);
void SendClick(GtkWidget* widget, double x, double y, guint button = 1);
void SendKey(GtkWidget* widget, guint keyval, GdkModifierType state = GdkModifierType(0));
void SendScroll(GtkWidget* widget, double x, double y, GdkScrollDirection direction,
                GdkModifierType state = GdkModifierType(0));

// The last top-level window of the given type on show (a dialog, a file chooser...), or null.
GtkWindow* ShownToplevel(GType type);

// A small PNG of one colour.
std::string MakePng(int width, int height, guint32 rgba);

// A child process with its standard input and output on pipes.
class TChildProcess {
 public:
  bool Start(const std::string& path, const std::vector<std::string>& args);
  ~TChildProcess();
  // The next whole line of output, waiting on the main loop up to the time-out.
  bool ReadLine(std::string& line, double seconds = 15.0);
  // Waits for a line that starts with prefix; the line is returned.
  bool WaitForLine(const std::string& prefix, std::string& line, double seconds = 15.0);
  void WriteLine(const std::string& line);
  bool Running();

 private:
  int m_Pid = -1;
  int m_In = -1, m_Out = -1;
  std::string m_Buffer;
};

// Colours of a window's pixels as the X server shows them (0xRRGGBB each), empty on failure.
std::vector<guint32> CaptureWindow(unsigned long xid, int& width, int& height);

}  // namespace webtest
