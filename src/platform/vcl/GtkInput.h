// GDK input in the class library's terms, for the GTK side of the native controls.
#pragma once

#include <gtk/gtk.h>

#include <cstdint>

#include "platform/vcl/Controls.h"

namespace vcl::gtkinput {

TShiftState ShiftOf(guint state);
bool ButtonOf(guint button, TMouseButton& out);
std::uint16_t VirtualKey(guint keyval);
// The character a key types, for KeyPress; 0 for none.
char32_t TypedChar(GdkEventKey* e);

}  // namespace vcl::gtkinput
