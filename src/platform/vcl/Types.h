// The window layer's geometry values are rtl's (skin records and windows share them).
#pragma once

#include "platform/rtl/Types.h"

namespace vcl {

using rtl::Bounds;
using rtl::IntersectRect;
using rtl::Point;
using rtl::PtInRect;
using rtl::Rect;
using rtl::TPoint;
using rtl::TRect;
using rtl::TSize;
using rtl::UnionRect;

}  // namespace vcl
