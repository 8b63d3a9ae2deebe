// Inside the web layer only: the one web context and settings every page shares.
#pragma once

#include <webkit2/webkit2.h>

namespace web::detail {

// Created with the first page; lives until the process ends (pages of every tab use it).
WebKitWebContext* SharedWebContext();
WebKitSettings* SharedSettings();
// A new page view on the shared context and settings, floating. The first one after
// PrewarmEngine takes the prewarmed web process; every page keeps a process of its own, so a
// crash stays in its tab.
WebKitWebView* NewPageView();

}  // namespace web::detail
