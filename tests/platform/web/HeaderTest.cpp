// The public headers of the web layer stand on the standard library alone, so subsystem code can
// use them without the toolkit's or the engine's headers.
#include "platform/web/PagePlug.h"
#include "platform/web/Toolkit.h"
#include "platform/web/WebBrowser.h"

#if defined(__GTK_H__) || defined(__GDK_H__) || defined(__G_LIB_H__) || defined(__WEBKIT2_H__) || \
    defined(_X11_XLIB_H_)
#error "a public header of the web layer pulled in a toolkit or engine header"
#endif

#include <gtest/gtest.h>

TEST(WebHeaderTest, PublicHeadersNeedNoToolkit) {
  // The check is the preprocessor's, above; this only keeps the file in the test run.
  web::TNewWindowRequest request;
  EXPECT_FALSE(request.UserGesture);
}
