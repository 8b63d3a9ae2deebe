/*
 * Keeps an INI file as its raw lines plus an index of sections and keys, rebuilt only when the
 * file on disk changes. Load resolves the path and compares device, inode, size and modification
 * time with what Remember noted; when any differs, it re-reads the file through Decode and then
 * Parse. Every read goes through Load, FindSection and FindKey. Every write copies the loaded
 * content, edits its lines, and hands the copy to Save, which writes it all back and then
 * re-parses it as the new cache. Sections and keys hold indexes into lines, so after any edit they
 * are valid only once Parse has run again.
 */
#include "platform/rtl/IniFiles.h"

#include <sys/stat.h>

#include <algorithm>

#include "platform/rtl/SafeFile.h"
#include "platform/rtl/Strings.h"
#include "platform/rtl/System.h"

namespace rtl {

namespace {

// When these bytes open the file, its lines are taken as UTF-8 and never converted to or from GBK.
constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

// A line of ASCII bytes alone reads the same in GBK and in UTF-8, so it needs no conversion either
// way.
bool IsAscii(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// The text up to its first CR or LF.

// A value loses one pair of matching quotes around it, as the profile routines do.
std::string StripQuotes(std::string_view v) {
  // The same quote must be at both ends, so "'a\"" keeps both of its quotes, and a single quote
  // character (size 1) is returned as it is.
  if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) {
    return std::string(v.substr(1, v.size() - 2));
  }
  return std::string(v);
}

}  // namespace

TIniFile::TIniFile(std::string_view fileName) : fileName_(fileName) {}

std::string TIniFile::ResolvePath() const {
  // The exact name wins whenever it exists; only otherwise is the folder searched for a name that
  // matches ignoring case.
  if (FileExists(fileName_)) return fileName_;
  const size_t slash = fileName_.rfind('/');
  // For "/x.ini" the slash is at 0, so the folder is "/" rather than an empty string.
  const std::string folder = slash == std::string::npos ? "." : fileName_.substr(0, slash == 0 ? 1 : slash);
  const std::string name = slash == std::string::npos ? fileName_ : fileName_.substr(slash + 1);
  std::string found = FindFileIgnoringCase(folder, name);
  // With no match, the exact name is kept, so a later write creates the file under that name.
  if (found.empty()) return fileName_;
  // Keep the caller's way of naming the folder; only the file name's case differs.
  const size_t foundSlash = found.rfind('/');
  const std::string foundName = foundSlash == std::string::npos ? found : found.substr(foundSlash + 1);
  return slash == std::string::npos ? foundName : fileName_.substr(0, slash + 1) + foundName;
}

// ---------------------------------------------------------------------------------------------
// Reading the file

void TIniFile::Decode(std::string_view bytes, TContent& content) {
  content.lines.clear();
  // The mark is noted so that Save writes it back; the lines themselves never contain it.
  content.utf8Bom = bytes.substr(0, kUtf8Bom.size()) == kUtf8Bom;
  if (content.utf8Bom) bytes.remove_prefix(kUtf8Bom.size());
  // Lines stay in the file's own encoding, so that lines a write does not touch are written
  // back byte for byte. CR and LF never occur inside a GBK character.
  TStringList lines;
  // SetText accepts CR LF, LF or CR, so a file with mixed line ends is read correctly, although
  // Save writes CR LF throughout.
  lines.SetText(bytes);
  content.lines = lines.Lines();
}

void TIniFile::Parse(TContent& content) {
  content.sections.clear();
  content.firstSection.clear();
  // Each line either opens a section, extends the last section, or is skipped; end always ends up
  // one past the last line seen, so trailing blank and comment lines count as part of that
  // section.
  for (size_t i = 0; i < content.lines.size(); ++i) {
    const std::string& raw = content.lines[i];
    // The decoded text is used only for matching; content.lines keeps the file's original bytes.
    const std::string text = content.utf8Bom || IsAscii(raw) ? raw : GbkToUtf8(raw);
    const std::string t = Trim(text);
    if (t.empty() || t[0] == ';') {
      // Blank and ';' lines before the first section change nothing; after it they extend the
      // current section, so EraseSection removes them with it.
      if (!content.sections.empty()) content.sections.back().end = i + 1;
      continue;
    }
    if (t[0] == '[') {
      // The name runs to the last "]" of the line, so names may hold "]" themselves.
      const size_t close = t.rfind(']');
      // A "[" line without any "]" is not a header and falls through to be read as a key line.
      if (close != std::string::npos && close > 0) {
        TSection s;
        s.name = Trim(std::string_view(t).substr(1, close - 1));
        s.header = i;
        s.end = i + 1;
        // emplace keeps the first index stored for a name, so a repeated section is still parsed
        // but lookups only ever reach the first one.
        content.firstSection.emplace(LowerAscii(s.name), content.sections.size());
        content.sections.push_back(std::move(s));
        continue;
      }
    }
    if (content.sections.empty()) continue;  // lines before the first section belong to none
    TSection& s = content.sections.back();
    s.end = i + 1;
    const size_t eq = t.find('=');
    if (eq == std::string::npos) continue;  // a line without "=" defines no key
    // t is already trimmed on both sides, so "a = b" gives the name "a" and the value "b".
    std::string name = TrimRight(std::string_view(t).substr(0, eq));
    if (name.empty()) continue;
    // The line index lets a write replace exactly this line.
    s.keys.push_back({std::move(name), TrimLeft(std::string_view(t).substr(eq + 1)), i});
  }
}

const TIniFile::TContent& TIniFile::Load() {
  const std::string path = ResolvePath();
  struct stat st{};
  const bool exists = stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
  // The cache is reused only when the path, its existence and (for an existing file) device,
  // inode, size and nanosecond time all match; a file replaced by rename gets a new inode even if
  // its size and time match.
  if (loaded_ && path == loadedPath_ && exists == loadedExists_ &&
      (!exists || (st.st_dev == dev_ && st.st_ino == ino_ && st.st_size == size_ &&
                   st.st_mtim.tv_sec == mtime_.tv_sec && st.st_mtim.tv_nsec == mtime_.tv_nsec))) {
    return content_;
  }
  // A fresh, empty content: a missing or unreadable file has no sections, so every read returns
  // its default.
  content_ = TContent();
  std::string bytes;
  if (exists && ReadFileContents(path, bytes)) {
    Decode(bytes, content_);
    Parse(content_);
  }
  // This is noted even for a missing file, so creating the file later changes exists and forces a
  // re-read.
  Remember(path, exists, st);
  return content_;
}

void TIniFile::Remember(const std::string& path, bool exists, const struct stat& st) {
  loaded_ = true;
  loadedPath_ = path;
  loadedExists_ = exists;
  dev_ = st.st_dev;
  ino_ = st.st_ino;
  size_ = st.st_size;
  mtime_ = st.st_mtim;
}

const TIniFile::TSection* TIniFile::FindSection(const TContent& content, std::string_view Section) const {
  // The name is trimmed and lower-cased exactly as Parse keyed firstSection.
  const auto it = content.firstSection.find(LowerAscii(Trim(Section)));
  return it == content.firstSection.end() ? nullptr : &content.sections[it->second];
}

const TIniFile::TKeyLine* TIniFile::FindKey(const TSection& section, std::string_view Ident) {
  const std::string key = Trim(Ident);
  // The first matching key in file order wins; if a key appears twice, DeleteKey removes only the
  // first, and the second then becomes visible.
  for (const TKeyLine& k : section.keys) {
    if (SameTextAscii(k.name, key)) return &k;
  }
  return nullptr;
}

std::string TIniFile::ReadString(std::string_view Section, std::string_view Ident, std::string_view Default) {
  const TContent& content = Load();
  const TSection* s = FindSection(content, Section);
  const TKeyLine* k = s == nullptr ? nullptr : FindKey(*s, Ident);
  // Values were trimmed by Parse; quotes are stripped only here, on reading.
  return k == nullptr ? std::string(Default) : StripQuotes(k->value);
}

int32_t TIniFile::ReadInteger(std::string_view Section, std::string_view Ident, int32_t Default) {
  // A missing key reads as "", which gives Default.
  return StrToIntDef(ReadString(Section, Ident, ""), Default);
}

int32_t TIniFile::ReadInteger(std::string_view Section, std::string_view Ident, int32_t Default,
                              int32_t Min, int32_t Max) {
  const int32_t v = ReadInteger(Section, Ident, Default);
  // Example: with Min 1 and Max 10, a stored 20 gives Default, while a stored 7 gives 7.
  return v < Min || v > Max ? Default : v;
}

bool TIniFile::ReadBool(std::string_view Section, std::string_view Ident, bool Default) {
  // The default goes in as 1 or 0, so a missing or non-numeric value gives Default back, and "2"
  // or "-1" gives true.
  return ReadInteger(Section, Ident, Default ? 1 : 0) != 0;
}

bool TIniFile::SectionExists(std::string_view Section) { return FindSection(Load(), Section) != nullptr; }

bool TIniFile::ValueExists(std::string_view Section, std::string_view Ident) {
  const TSection* s = FindSection(Load(), Section);
  return s != nullptr && FindKey(*s, Ident) != nullptr;
}

void TIniFile::ReadSection(std::string_view Section, TStringList& Strings) {
  Strings.Clear();
  const TSection* s = FindSection(Load(), Section);
  if (s == nullptr) return;
  for (const TKeyLine& k : s->keys) Strings.Add(k.name);
}

void TIniFile::ReadSections(TStringList& Strings) {
  Strings.Clear();
  const TContent& content = Load();
  // A repeated name is listed once: lookups can only ever reach its first section.
  for (size_t i = 0; i < content.sections.size(); ++i) {
    // at() finds every name here, because Parse inserted each section's lower-cased name.
    if (content.firstSection.at(LowerAscii(content.sections[i].name)) == i) Strings.Add(content.sections[i].name);
  }
}

// ---------------------------------------------------------------------------------------------
// Writing the file

bool TIniFile::Save(TContent content) {
  std::string data;
  if (content.utf8Bom) data += kUtf8Bom;
  // Every line gets CR LF after it, including the last, so a saved file always ends with a line
  // end.
  for (const std::string& line : content.lines) {
    data += line;
    data += "\r\n";
  }
  // The path is resolved again, so a file found under another case is replaced rather than a new
  // file being created beside it.
  const std::string path = ResolvePath();
  if (!ReplaceFileContents(path, data)) return false;
  // Take what was written as the cached content, tied to the new file.
  struct stat st{};
  // The write succeeded but the new file cannot be checked, so the cache is dropped and the next
  // Load reads from disk.
  if (stat(path.c_str(), &st) != 0) {
    loaded_ = false;
    return true;
  }
  // Re-parsed because the edits shifted the line indexes of sections and keys.
  Parse(content);
  content_ = std::move(content);
  Remember(path, true, st);
  return true;
}

bool TIniFile::WriteString(std::string_view Section, std::string_view Ident, std::string_view Value) {
  // The names are trimmed just as lookups trim them, so the key written here is the one found
  // later.
  const std::string section = Trim(FirstLine(Section));
  const std::string ident = Trim(FirstLine(Ident));
  const std::string_view value = FirstLine(Value);
  // A copy: if Save fails, the cache stays as the file still is.
  TContent content = Load();
  // New text is written in the file's own encoding: GBK, unless the file has a UTF-8 mark or the
  // text is pure ASCII.
  auto encode = [&](const std::string& text) { return content.utf8Bom || IsAscii(text) ? text : Utf8ToGbk(text); };
  const TSection* s = FindSection(content, section);
  const TKeyLine* k = s == nullptr ? nullptr : FindKey(*s, ident);
  if (k != nullptr) {
    // The key keeps its spelling in the file; only its value changes.
    content.lines[k->line] = encode(k->name + "=" + std::string(value));
  } else if (s != nullptr) {
    // A new key goes after the section's last non-blank line, before any blank separator.
    size_t at = s->header + 1;
    // Example: header at 3, keys at 4 and 5, a blank line at 6, end 7; at becomes 6, so the new
    // key goes in before the blank line. A comment line counts as non-blank.
    for (size_t i = s->header + 1; i < s->end; ++i) {
      if (!Trim(content.lines[i]).empty()) at = i + 1;
    }
    content.lines.insert(content.lines.begin() + static_cast<std::ptrdiff_t>(at), encode(ident + "=" + std::string(value)));
  } else {
    // A new section is preceded by a blank line unless the file is empty or already ends with a
    // blank line.
    if (!content.lines.empty() && !Trim(content.lines.back()).empty()) content.lines.emplace_back();
    content.lines.push_back(encode("[" + section + "]"));
    content.lines.push_back(encode(ident + "=" + std::string(value)));
  }
  return Save(std::move(content));
}

bool TIniFile::WriteInteger(std::string_view Section, std::string_view Ident, int32_t Value) {
  return WriteString(Section, Ident, IntToStr(Value));
}

bool TIniFile::WriteBool(std::string_view Section, std::string_view Ident, bool Value) {
  return WriteString(Section, Ident, Value ? "1" : "0");
}

bool TIniFile::EraseSection(std::string_view Section) {
  TContent content = Load();
  const std::string wanted = Trim(Section);
  bool changed = false;
  // Going backwards means erasing a later section's lines leaves the header and end indexes of
  // earlier sections valid.
  for (size_t i = content.sections.size(); i-- > 0;) {
    const TSection& s = content.sections[i];
    // Every section of that name is removed, not only the first one that lookups reach.
    if (!SameTextAscii(s.name, wanted)) continue;
    content.lines.erase(content.lines.begin() + static_cast<std::ptrdiff_t>(s.header),
                        content.lines.begin() + static_cast<std::ptrdiff_t>(s.end));
    changed = true;
  }
  // When nothing matched, success is returned without touching the file.
  return !changed || Save(std::move(content));
}

bool TIniFile::DeleteKey(std::string_view Section, std::string_view Ident) {
  TContent content = Load();
  const TSection* s = FindSection(content, Section);
  const TKeyLine* k = s == nullptr ? nullptr : FindKey(*s, Ident);
  // A key that is not there counts as deleted, and nothing is written.
  if (k == nullptr) return true;
  content.lines.erase(content.lines.begin() + static_cast<std::ptrdiff_t>(k->line));
  return Save(std::move(content));
}

}  // namespace rtl
