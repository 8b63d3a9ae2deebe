// The find bar's script: counts and highlights matches of a text in the page. It runs in an
// isolated script world of its own, so the page's globals and prototypes never reach it; only
// the document is shared. Internal to the web layer.
#pragma once

#include <string_view>

namespace web::detail {

// The name of the script world the find script runs in.
inline constexpr char kFindWorld[] = "qelm-find";

// Function bodies for webkit_web_view_call_async_javascript_function. Each takes its values as
// arguments ("text", "n"), never spliced into the source, and answers once its turn is done
// (calls run one after another, in the order made):
//   count:  the number of matches of text;
//   mark:   highlights the matches of text (all of them when few, else those near the view,
//           following the scroll), match n (1-based) as the current one, scrolled into view;
//           the number of matches; a new text clears the old highlights first;
//   clear:  removes every highlight and puts the text it split back whole; 0;
//   tick:   the highlights follow the view and the page's changes (our side calls it while a
//           search is shown: the script keeps no timer the page could cancel); 1 while there is
//           a search to follow, 0 once there is none.
// A call still running GIVE_UP ms after it started is given up by the next call: it answers
// with an error.
// With withLibrary the body first makes the find library (about 17 KB of script) in the page's
// world; without it the body uses the library a call made before and answers kFindNoLibrary when
// the page has none (a new document since).
using TFindBody = std::string_view (*)(bool withLibrary);
inline constexpr int kFindNoLibrary = -2;
std::string_view FindCountBody(bool withLibrary);
std::string_view FindMarkBody(bool withLibrary);
std::string_view FindTickBody(bool withLibrary);
std::string_view FindClearBody(bool withLibrary);

}  // namespace web::detail
