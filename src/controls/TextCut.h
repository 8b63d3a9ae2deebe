// A one-line text cut to the width it is drawn in, ending with "..." so the cut shows: the tab
// titles, the window's caption and the status text.
#pragma once

#include <functional>
#include <string>
#include <string_view>

// Width in pixels of a text in the font it is drawn with.
using TTextMeasurer = std::function<int(std::string_view text)>;

inline constexpr char kCutEllipsis[] = "...";

// Whole when narrower than Width; else the most characters that, with "...", still fit (never
// cut inside a character, and the "..." never runs past the width); "..." alone, or nothing,
// when not even one character fits with it.
std::string CutTextToWidth(std::string_view text, int Width, const TTextMeasurer& measure);
