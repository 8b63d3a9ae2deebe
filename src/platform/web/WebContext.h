// Inside the web layer only: the one web context and settings every page shares.
#pragma once

#include <webkit2/webkit2.h>

namespace web::detail {

// Created with the first page; lives until the process ends (pages of every tab use it).
WebKitWebContext* SharedWebContext();
WebKitSettings* SharedSettings();
// A new page view on the shared context and settings, floating. The first one after
// PrewarmEngine or PrewarmNextPage takes the prewarmed web process.
WebKitWebView* NewPageView();
// The pointer is on a link, which may open a new tab: a hidden blank page starts a web process
// for the next page view, unless one is ready; it goes unused after a while. Each page keeps a
// process of its own, so a crash stays in its tab.
void PrewarmNextPage();

}  // namespace web::detail
