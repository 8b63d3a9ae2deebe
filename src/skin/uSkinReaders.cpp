#include "skin/uSkinReaders.h"

#include "platform/rtl/Strings.h"

namespace skinxml {

namespace {

// Blanks and control characters: what the list splitter drops and trims.
bool IsBlank(char c) {
  const auto u = static_cast<unsigned char>(c);
  return u >= 1 && u <= ' ';
}

}  // namespace

std::vector<std::string> ReadList(std::string_view text) {
  std::vector<std::string> items;
  size_t i = 0;
  const size_t n = text.size();
  auto skipBlanks = [&] {
    while (i < n && IsBlank(text[i])) ++i;
  };
  skipBlanks();
  while (i < n) {
    std::string item;
    if (text[i] == '"') {
      // A quoted item runs to the next single quote; a doubled quote stands for one. An
      // unterminated quote takes the rest of the text.
      ++i;
      while (i < n) {
        if (text[i] == '"') {
          if (i + 1 < n && text[i + 1] == '"') {
            item += '"';
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        item += text[i++];
      }
    } else {
      const size_t start = i;
      while (i < n && !IsBlank(text[i]) && text[i] != ',' && text[i] != '\0') ++i;
      item.assign(text.substr(start, i - start));
    }
    items.push_back(std::move(item));
    skipBlanks();
    if (i < n && text[i] == ',') {
      if (i + 1 == n) items.emplace_back();  // a comma at the very end adds an empty item
      ++i;
      skipBlanks();
    } else if (i < n && text[i] == '\0') {
      break;  // attribute texts hold no NUL; stop as a C string would
    }
  }
  return items;
}

int32_t ReadNumber(std::string_view text, int32_t def) { return rtl::StrToIntDef(text, def); }

std::string ReadText(std::string_view text, size_t maxBytes) {
  return rtl::CutToGbkBytes(text, maxBytes);
}

bool ReadFlag(std::string_view text, bool trimmed) {
  return trimmed ? rtl::Trim(text) == "true" : text == "true";
}

rtl::TPoint ReadPair(std::string_view text, rtl::TPoint itemDefaults, rtl::TPoint fallback) {
  const auto items = ReadList(text);
  if (items.size() != 2) return fallback;
  return {ReadNumber(items[0], itemDefaults.X), ReadNumber(items[1], itemDefaults.Y)};
}

rtl::TPoint ReadWindowSize(std::string_view text) {
  const auto items = ReadList(text);
  if (items.size() < 2) return {800, 600};
  return {ReadNumber(items[0], 800), ReadNumber(items[1], 600)};
}

rtl::TRect ReadRect(std::string_view text, rtl::TRect itemDefaults, rtl::TRect fallback) {
  const auto items = ReadList(text);
  if (items.size() != 4) return fallback;
  return {ReadNumber(items[0], itemDefaults.Left), ReadNumber(items[1], itemDefaults.Top),
          ReadNumber(items[2], itemDefaults.Right), ReadNumber(items[3], itemDefaults.Bottom)};
}

void ReadStateList(std::string_view text, uint8_t* entries, size_t n) {
  const auto items = ReadList(text);
  const bool matches = items.size() == n;
  for (size_t k = 0; k < n; ++k) {
    const int32_t v = matches ? ReadNumber(items[k], static_cast<int32_t>(k)) : static_cast<int32_t>(k);
    entries[k] = static_cast<uint8_t>(v & 0xFF);
  }
}

void ReadCountedStateList(std::string_view text, int32_t count, TStateList3& list) {
  const auto items = ReadList(text);
  if (count < 0 || items.size() != static_cast<size_t>(count)) {
    list = {0, 1, 2};
    return;
  }
  for (size_t k = 0; k < list.size(); ++k) {
    // A list that matches a count below three has no item k: end the load here rather than
    // read past its end. The entries written so far stay.
    if (k >= items.size())
      throw ESkinLoadError("counted state list of " + std::to_string(count) +
                           " items has no item " + std::to_string(k));
    list[k] = static_cast<uint8_t>(ReadNumber(items[k], static_cast<int32_t>(k)) & 0xFF);
  }
}

void ReadShow(std::string_view text, TShow& show) {
  static constexpr struct {
    std::string_view text;
    TShow value;
  } kCorners[] = {{"left", tsLeft},         {"right", tsRight},         {"lefttop", tsLeftTop},
                  {"leftbottom", tsLeftBottom}, {"righttop", tsRightTop}, {"rightbottom", tsRightBottom}};
  for (const auto& c : kCorners) {
    if (text == c.text) {
      show = c.value;
      return;
    }
  }
}

TShow ReadShowTwoWay(std::string_view text) { return text == "left" ? tsLeft : tsRight; }

void ReadShowTwoSided(std::string_view text, TShow& show) {
  if (text == "left")
    show = tsLeft;
  else if (text == "right")
    show = tsRight;
}

}  // namespace skinxml
