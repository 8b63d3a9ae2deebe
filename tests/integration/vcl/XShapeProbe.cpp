/*
 * Asks the X server, through GDK's default Xlib display after a sync, whether a window shows. A
 * failed query counts as not showing. An unshaped window shows whole, and a shaped one shows only
 * if its bounding shape holds at least one rectangle.
 */
#include "XShapeProbe.h"

#include <X11/Xlib.h>
#include <X11/extensions/shape.h>
#include <gdk/gdkx.h>

namespace xtest {

bool ShowsWhole(std::uint32_t window) {
  Display* dpy = gdk_x11_get_default_xdisplay();
  XSync(dpy, False);
  Bool shaped = False, clipShaped = False;
  int x, y, cx, cy;
  unsigned w, h, cw, ch;
  if (!XShapeQueryExtents(dpy, window, &shaped, &x, &y, &w, &h, &clipShaped, &cx, &cy, &cw, &ch)) return false;
  if (!shaped) return true;
  int count = 0, ordering = 0;
  XRectangle* rects = XShapeGetRectangles(dpy, window, ShapeBounding, &count, &ordering);
  if (rects) XFree(rects);
  return count > 0;
}

}  // namespace xtest
