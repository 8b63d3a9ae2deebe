// The pictures of the Default skin.
#pragma once

#include <string>

namespace skinpaint {

// Writes every picture of the Default skin into `dir`; `written` receives
// the number of files. False when any file could not be written.
bool PaintSkinPictures(const std::string& dir, int* written);

// Writes the pictures stored with the shell's windows (assets/res) into `dir`.
bool PaintResPictures(const std::string& dir, int* written);

}  // namespace skinpaint
