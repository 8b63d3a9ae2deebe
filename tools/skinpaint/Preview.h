// Mock-ups of a skin, for judging its look without running the browser.
#pragma once

#include <string>

namespace skinpaint {

// Reads `skinDir`/Skin.xml and its pictures and writes, for every non-empty
// path: the main window at the skin's window size, a sheet of dialog parts
// (prompt, popup menu, find bar, skin chooser frame) and the skin chooser's
// 300 x 140 thumbnail.
bool PaintPreview(const std::string& skinDir, const std::string& windowPng, const std::string& partsPng,
                  const std::string& thumbnailPng);

}  // namespace skinpaint
