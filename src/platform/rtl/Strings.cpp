#include "platform/rtl/Strings.h"

#include <iconv.h>

#include <algorithm>

#include <cerrno>
#include <cstring>

namespace rtl {

namespace {

// Length of the UTF-8 sequence that starts with lead byte c, or 0 when c cannot start one.
size_t Utf8SequenceLength(unsigned char c) {
  if (c < 0x80) return 1;
  if ((c & 0xE0) == 0xC0) return 2;
  if ((c & 0xF0) == 0xE0) return 3;
  if ((c & 0xF8) == 0xF0) return 4;
  return 0;
}

// Decodes one UTF-8 character at s[i]; returns its length (at least 1) and the code point,
// or 0xFFFD for a malformed sequence (which then counts one byte).
size_t DecodeUtf8(std::string_view s, size_t i, char32_t& cp) {
  const auto c = static_cast<unsigned char>(s[i]);
  size_t len = Utf8SequenceLength(c);
  if (len == 0 || i + len > s.size()) {
    cp = 0xFFFD;
    return 1;
  }
  if (len == 1) {
    cp = c;
    return 1;
  }
  char32_t v = c & (0x7F >> len);
  for (size_t k = 1; k < len; ++k) {
    const auto cc = static_cast<unsigned char>(s[i + k]);
    if ((cc & 0xC0) != 0x80) {
      cp = 0xFFFD;
      return 1;
    }
    v = (v << 6) | (cc & 0x3F);
  }
  cp = v;
  return len;
}

void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// One converter per thread and direction: iconv descriptors are not thread-safe.
class Converter {
 public:
  Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
  ~Converter() {
    if (cd_ != reinterpret_cast<iconv_t>(-1)) iconv_close(cd_);
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  // Converts input (beginning on a character's first byte), appending to out; an input
  // sequence the target cannot hold is replaced by "?" and skipped by the length skip(in, left)
  // returns.
  template <typename Skip>
  void ConvertAppend(std::string_view input, std::string& out, Skip skip) {
    if (cd_ == reinterpret_cast<iconv_t>(-1)) {
      out.append(input);
      return;
    }
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    char* in = const_cast<char*>(input.data());
    size_t inLeft = input.size();
    char buffer[1024];
    while (inLeft > 0) {
      char* outPtr = buffer;
      size_t outLeft = sizeof buffer;
      size_t r = iconv(cd_, &in, &inLeft, &outPtr, &outLeft);
      out.append(buffer, outPtr - buffer);
      if (r != static_cast<size_t>(-1)) break;
      if (errno == E2BIG) continue;
      // EILSEQ or EINVAL (truncated tail): emit the default character and step over it.
      out += '?';
      size_t n = skip(in, inLeft);
      in += n;
      inLeft -= n;
      iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    }
  }

 private:
  iconv_t cd_;
};

size_t SkipUtf8(const char* in, size_t left) {
  char32_t cp;
  return DecodeUtf8(std::string_view(in, left), 0, cp);
}

// A lead byte takes the next byte with it only when that byte can end a GBK character, so a
// line end, a blank or an "=" after a broken lead byte is never swallowed.
size_t SkipGbk(const char* in, size_t left) {
  const auto c = static_cast<unsigned char>(in[0]);
  if (c < 0x81 || c > 0xFE || left < 2) return 1;
  const auto t = static_cast<unsigned char>(in[1]);
  return (t >= 0x40 && t <= 0xFE && t != 0x7F) ? 2 : 1;
}

bool IsBlank(char c) { return static_cast<unsigned char>(c) <= ' '; }

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

namespace {

// Both code pages hold ASCII as itself, so only the stretches of other bytes go through iconv,
// each beginning on a character's first byte and ending on a character's end: a long history
// is mostly addresses, and one iconv call over the whole text cost seconds. stretchEnd(text, at)
// gives the end of the stretch of other bytes that begins at at; the result is the one whole
// conversion gives.
template <typename Skip, typename StretchEnd>
std::string ConvertByStretches(Converter& conv, std::string_view text, Skip skip, StretchEnd stretchEnd) {
  std::string out;
  out.reserve(text.size() + text.size() / 2 + 4);
  size_t i = 0;
  while (i < text.size()) {
    size_t a = i;
    while (a < text.size() && static_cast<unsigned char>(text[a]) < 0x80) ++a;
    out.append(text.data() + i, a - i);
    if (a == text.size()) break;
    const size_t b = stretchEnd(text, a);
    conv.ConvertAppend(text.substr(a, b - a), out, skip);
    i = b;
  }
  return out;
}

}  // namespace

std::string Utf8ToGbk(std::string_view utf8) {
  thread_local Converter conv("GBK", "UTF-8");
  // A UTF-8 sequence never holds an ASCII byte.
  return ConvertByStretches(conv, utf8, SkipUtf8, [](std::string_view s, size_t at) {
    while (at < s.size() && static_cast<unsigned char>(s[at]) >= 0x80) ++at;
    return at;
  });
}

std::string GbkToUtf8(std::string_view gbk) {
  thread_local Converter conv("UTF-8", "GBK");
  // A lead byte takes the next byte with it, whatever it is (a trail byte can be ASCII); 0x80 and
  // 0xFF lead nothing. The stretch goes to iconv whole, which decides what each pair is.
  return ConvertByStretches(conv, gbk, SkipGbk, [](std::string_view s, size_t at) {
    while (at < s.size()) {
      const auto c = static_cast<unsigned char>(s[at]);
      if (c < 0x80) break;
      at += (c == 0x80 || c == 0xFF) ? 1 : 2;
    }
    return std::min(at, s.size());
  });
}

size_t Utf16Length(std::string_view utf8) {
  size_t units = 0;
  for (size_t i = 0; i < utf8.size();) {
    char32_t cp;
    i += DecodeUtf8(utf8, i, cp);
    units += cp >= 0x10000 ? 2 : 1;
  }
  return units;
}

std::u16string Utf8ToUtf16(std::string_view utf8) {
  std::u16string out;
  out.reserve(utf8.size());
  for (size_t i = 0; i < utf8.size();) {
    char32_t cp;
    i += DecodeUtf8(utf8, i, cp);
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out += static_cast<char16_t>(0xD800 + (cp >> 10));
      out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    } else {
      out += static_cast<char16_t>(cp);
    }
  }
  return out;
}

std::string Utf16ToUtf8(std::u16string_view utf16) {
  std::string out;
  out.reserve(utf16.size());
  for (size_t i = 0; i < utf16.size(); ++i) {
    char32_t cp = utf16[i];
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 &&
        utf16[i + 1] <= 0xDFFF) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (utf16[i + 1] - 0xDC00);
      ++i;
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      cp = 0xFFFD;
    }
    AppendUtf8(out, cp);
  }
  return out;
}

std::u32string Utf8ToUtf32(std::string_view utf8) {
  std::u32string out;
  out.reserve(utf8.size());
  for (size_t i = 0; i < utf8.size();) {
    char32_t cp;
    i += DecodeUtf8(utf8, i, cp);
    out += cp;
  }
  return out;
}

std::string Utf32ToUtf8(std::u32string_view utf32) {
  std::string out;
  out.reserve(utf32.size());
  for (char32_t cp : utf32) AppendUtf8(out, cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF) ? 0xFFFD : cp);
  return out;
}

namespace {

// The longest prefix, cut on a character boundary, whose characters cost at most `budget` in
// all; cost(codePoint, bytes) gives one character's share.
template <typename Cost>
std::string CutToBudget(std::string_view utf8, size_t budget, Cost cost) {
  size_t spent = 0;
  size_t i = 0;
  while (i < utf8.size()) {
    char32_t cp;
    const size_t len = DecodeUtf8(utf8, i, cp);
    const size_t c = cost(cp, utf8.substr(i, len));
    if (spent + c > budget) break;
    spent += c;
    i += len;
  }
  return std::string(utf8.substr(0, i));
}

}  // namespace

std::string_view FirstLine(std::string_view s) {
  const size_t at = s.find_first_of("\r\n");
  return at == std::string_view::npos ? s : s.substr(0, at);
}

std::string CutToUtf16Units(std::string_view utf8, size_t maxUnits) {
  return CutToBudget(utf8, maxUnits,
                     [](char32_t cp, std::string_view) -> size_t { return cp >= 0x10000 ? 2 : 1; });
}

std::string CutToGbkBytes(std::string_view utf8, size_t maxBytes) {
  return CutToBudget(utf8, maxBytes, [](char32_t cp, std::string_view ch) -> size_t {
    return cp < 0x80 ? 1 : Utf8ToGbk(ch).size();
  });
}

std::string TrimLeft(std::string_view s) {
  size_t b = 0;
  while (b < s.size() && IsBlank(s[b])) ++b;
  return std::string(s.substr(b));
}

std::string TrimRight(std::string_view s) {
  size_t e = s.size();
  while (e > 0 && IsBlank(s[e - 1])) --e;
  return std::string(s.substr(0, e));
}

std::string Trim(std::string_view s) {
  size_t b = 0;
  size_t e = s.size();
  while (b < e && IsBlank(s[b])) ++b;
  while (e > b && IsBlank(s[e - 1])) --e;
  return std::string(s.substr(b, e - b));
}

std::string LowerAscii(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

std::string UpperAscii(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

bool SameTextAscii(std::string_view a, std::string_view b) {
  return a.size() == b.size() && LowerAscii(a) == LowerAscii(b);
}

namespace {

// Digits from s[i] on, as a decimal number with the sign already read.
bool DecimalDigitsToInt(std::string_view s, size_t i, bool negative, int32_t& value) {
  if (i >= s.size()) return false;
  int64_t v = 0;
  for (; i < s.size(); ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
    v = v * 10 + (s[i] - '0');
    if (v > 2147483648LL) return false;
  }
  if (negative) v = -v;
  if (v > INT32_MAX || v < INT32_MIN) return false;
  value = static_cast<int32_t>(v);
  return true;
}

// Leading blanks and an optional sign; answers the index after them.
size_t SkipBlanksAndSign(std::string_view s, bool& negative) {
  size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
    negative = s[i] == '-';
    ++i;
  }
  return i;
}

}  // namespace

bool TryStrToInt(std::string_view s, int32_t& value) {
  bool negative = false;
  size_t i = SkipBlanksAndSign(s, negative);
  if (i >= s.size()) return false;
  bool hex = false;
  if (s[i] == '$' || s[i] == 'x' || s[i] == 'X') {
    hex = true;
    ++i;
  } else if (s[i] == '0' && i + 1 < s.size() && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
    hex = true;
    i += 2;
  }
  if (i >= s.size()) return false;
  if (hex) {
    uint64_t v = 0;
    int significant = 0;
    for (; i < s.size(); ++i) {
      int d = HexDigit(s[i]);
      if (d < 0) return false;
      if (v != 0 || d != 0) ++significant;
      if (significant > 8) return false;
      v = (v << 4) | static_cast<unsigned>(d);
    }
    auto pattern = static_cast<uint32_t>(v);
    if (negative) pattern = 0u - pattern;
    value = static_cast<int32_t>(pattern);
    return true;
  }
  return DecimalDigitsToInt(s, i, negative, value);
}

bool TryDecimalStrToInt(std::string_view s, int32_t& value) {
  bool negative = false;
  size_t i = SkipBlanksAndSign(s, negative);
  return DecimalDigitsToInt(s, i, negative, value);
}

int32_t DecimalStrToIntDef(std::string_view s, int32_t def) {
  int32_t v;
  return TryDecimalStrToInt(s, v) ? v : def;
}

int32_t StrToIntDef(std::string_view s, int32_t def) {
  int32_t v;
  return TryStrToInt(s, v) ? v : def;
}

std::string IntToStr(int64_t value) { return std::to_string(value); }

}  // namespace rtl
