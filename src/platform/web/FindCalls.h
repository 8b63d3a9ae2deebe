// Calls into the find script (FindScript.h) of a page, and the ticks that keep its highlights
// on the view. Internal to the web layer; main thread only.
#pragma once

#include <webkit2/webkit2.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/web/FindScript.h"

namespace web::detail {

// A call that has not answered in this time is a failure: a page spinning in its script never
// lets it run.
inline constexpr uint32_t kFindCallTimeoutMs = 15000;
// How often the highlights are brought to the view while a search is shown.
inline constexpr uint32_t kFindTickMs = 200;

// Runs body (one of FindScript.h's) in the find world of view with text and n; done, when given,
// runs once with the script's number, or with -1 when the call failed twice (the engine lost
// it, the script gave it up) or did not answer in kFindCallTimeoutMs. Nothing runs once alive
// has expired. The library goes with the first call on each page only. While view is not on
// screen (a tab behind another) the call waits, sending nothing, until it is shown; its time
// runs from then.
void CallFind(WebKitWebView* view, const std::weak_ptr<int>& alive, TFindBody body, const std::string& text, int n,
              std::function<void(int)> done);

// What the calls have sent to pages in this process so far, for tests.
struct TFindSends {
  uint64_t Calls = 0;      // scripts run in a page
  uint64_t Libraries = 0;  // of which carried the library
};
TFindSends FindSends();

// Ticks a page's find script while a search is shown, one tick at a time, until the script
// says there is no search left or Stop. A page not on screen is not ticked.
class TFindTicker {
 public:
  TFindTicker() = default;
  TFindTicker(const TFindTicker&) = delete;
  TFindTicker& operator=(const TFindTicker&) = delete;
  ~TFindTicker() { Stop(); }

  void Start(WebKitWebView* view, const std::weak_ptr<int>& alive);
  void Stop();
  bool Running() const { return m_View != nullptr; }

 private:
  static gboolean OnTick(gpointer self);
  static void OnMap(GtkWidget*, gpointer self);
  static void OnUnmap(GtkWidget*, gpointer self);
  void Resume();
  void Pause();

  WebKitWebView* m_View = nullptr;
  std::weak_ptr<int> m_Alive;
  guint m_Source = 0;
  // The tick under way answers this one, which a Stop and Start meanwhile replaces.
  std::shared_ptr<bool> m_Pending;
};

}  // namespace web::detail
