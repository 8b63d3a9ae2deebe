// The drawing layer in one include: bitmaps, graphics, fonts and text.
#pragma once

#include "platform/gdiplus/GPBitmap.h"
#include "platform/gdiplus/GPGraphics.h"
#include "platform/gdiplus/GPText.h"
#include "platform/gdiplus/GPTypes.h"
