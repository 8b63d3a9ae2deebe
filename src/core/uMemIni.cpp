#include "core/uMemIni.h"

#include <exception>

#include "platform/rtl/Classes.h"
#include "platform/rtl/Strings.h"

namespace {

// Sections with more keys than this get a hash index; below it a scan is faster.
constexpr size_t kScanLimit = 8;

bool IsBlank(char c) { return static_cast<unsigned char>(c) <= ' '; }

std::string_view TrimView(std::string_view s) {
  size_t b = 0;
  size_t e = s.size();
  while (b < e && IsBlank(s[b])) ++b;
  while (e > b && IsBlank(s[e - 1])) --e;
  return s.substr(b, e - b);
}

std::string DecodeUtf16(std::string_view bytes, bool bigEndian) {
  std::u16string units;
  units.reserve(bytes.size() / 2);
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
    const auto a = static_cast<unsigned char>(bytes[i]);
    const auto b = static_cast<unsigned char>(bytes[i + 1]);
    const auto u = static_cast<char16_t>(bigEndian ? (a << 8) | b : (b << 8) | a);
    if (u == 0) break;  // a NUL character ends the text
    units += u;
  }
  return rtl::Utf16ToUtf8(units);
}

// The bytes up to the first NUL; reports whether they are plain ASCII.
std::string_view CutAtNul(std::string_view bytes, bool& ascii) {
  ascii = true;
  for (size_t i = 0; i < bytes.size(); ++i) {
    const auto c = static_cast<unsigned char>(bytes[i]);
    if (c == 0) return bytes.substr(0, i);
    if (c >= 0x80) ascii = false;
  }
  return bytes;
}

}  // namespace

TSectionsRecord::TSectionsRecord(const TSectionsRecord& other)
    : Sections(other.Sections), SectionsList(other.Keys()) {
  BuildIndex();
}

TSectionsRecord& TSectionsRecord::operator=(const TSectionsRecord& other) {
  if (this != &other) {
    SectionsHash.clear();  // never left pointing at records a failed copy replaced
    Sections = other.Sections;
    SectionsList = other.Keys();
    m_Same = nullptr;
    BuildIndex();
  }
  return *this;
}

const TContentRecord* TSectionsRecord::Find(std::string_view key) const {
  if (m_Same) return m_Same->Find(key);
  if (!SectionsHash.empty()) {
    auto it = SectionsHash.find(key);
    return it == SectionsHash.end() ? nullptr : it->second;
  }
  for (const auto& rec : SectionsList)
    if (rec.Key == key) return &rec;
  return nullptr;
}

void TSectionsRecord::BuildIndex() {
  SectionsHash.clear();
  if (SectionsList.size() <= kScanLimit) return;
  try {
    SectionsHash.reserve(SectionsList.size());
    // emplace keeps an existing entry: the first occurrence of a name answers.
    for (const auto& rec : SectionsList) SectionsHash.emplace(rec.Key, &rec);
  } catch (...) {
    SectionsHash.clear();  // Find falls back to the scan, which gives the same answers
    throw;
  }
}

TMemStreamIniFile::TMemStreamIniFile(std::string_view FileName) : m_FileName(FileName) {}

TMemStreamIniFile::~TMemStreamIniFile() = default;

void TMemStreamIniFile::Clear() {
  m_ByName.clear();
  m_Sections.clear();
}

std::string TMemStreamIniFile::NormaliseKey(std::string_view name) {
  return rtl::LowerAscii(TrimView(name));
}

bool TMemStreamIniFile::LoadFromBuffer(const void* pBuf, int32_t iBuflen) {
  if (pBuf == nullptr || iBuflen <= 0) {
    Clear();
    return true;
  }
  return LoadFromBuffer(
      std::string_view(static_cast<const char*>(pBuf), static_cast<size_t>(iBuflen)));
}

bool TMemStreamIniFile::LoadFromBuffer(std::string_view bytes) {
  Clear();
  try {
    const auto b0 = bytes.size() > 0 ? static_cast<unsigned char>(bytes[0]) : 0;
    const auto b1 = bytes.size() > 1 ? static_cast<unsigned char>(bytes[1]) : 0;
    if (bytes.size() >= 3 && b0 == 0xEF && b1 == 0xBB && static_cast<unsigned char>(bytes[2]) == 0xBF) {
      bool ascii;
      Parse(CutAtNul(bytes.substr(3), ascii));
    } else if (b0 == 0xFF && b1 == 0xFE) {
      Parse(DecodeUtf16(bytes.substr(2), false));
    } else if (b0 == 0xFE && b1 == 0xFF) {
      Parse(DecodeUtf16(bytes.substr(2), true));
    } else {
      bool ascii;
      std::string_view text = CutAtNul(bytes, ascii);
      if (ascii)
        Parse(text);  // ASCII is the same in GBK and UTF-8: skip the conversion
      else
        Parse(rtl::GbkToUtf8(text));
    }
    return true;
  } catch (const std::exception&) {
    // Keep what was indexed; the caller goes on and misses read their defaults.
    try {
      LinkRepeatedSections();
    } catch (const std::exception&) {
      m_ByName.clear();
    }
    return false;
  }
}

void TMemStreamIniFile::Parse(std::string_view text) {
  TSectionsRecord* current = nullptr;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = pos;
    while (end < text.size() && text[end] != '\r' && text[end] != '\n') ++end;
    std::string_view line = TrimView(text.substr(pos, end - pos));
    pos = end;
    if (pos < text.size()) {
      if (text[pos] == '\r' && pos + 1 < text.size() && text[pos + 1] == '\n') ++pos;
      ++pos;
    }

    if (line.empty() || line[0] == ';') continue;
    if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
      if (current) current->BuildIndex();
      auto rec = std::make_unique<TSectionsRecord>();
      rec->Sections = TrimView(line.substr(1, line.size() - 2));
      current = rec.get();
      m_Sections.push_back(std::move(rec));
      continue;
    }
    if (!current) continue;  // lines before the first section define nothing
    const size_t eq = line.find('=');
    if (eq == std::string_view::npos) continue;
    std::string_view name = TrimView(line.substr(0, eq));
    if (name.empty()) continue;
    // Filled first and appended whole, so a failure never leaves a half-made record.
    TContentRecord rec{std::string(name), std::string(TrimView(line.substr(eq + 1))),
                       rtl::LowerAscii(name)};
    current->SectionsList.push_back(std::move(rec));
  }
  if (current) current->BuildIndex();

  LinkRepeatedSections();
}

void TMemStreamIniFile::LinkRepeatedSections() {
  // A section name seen again (letter case aside) gets its own record under the name as written
  // there, but it answers with the keys of the first appearance. One pass with a map keeps a
  // payload of thousands of repeated names linear.
  std::unordered_map<std::string, TSectionsRecord*> first;
  first.reserve(m_Sections.size());
  m_ByName.reserve(m_Sections.size());
  for (auto& rec : m_Sections) {
    m_ByName.emplace(rec->Sections, rec.get());
    auto [it, inserted] = first.emplace(rtl::LowerAscii(rec->Sections), rec.get());
    if (inserted) continue;
    rec->SectionsHash.clear();
    rec->SectionsList.clear();
    rec->m_Same = it->second;
  }
}

const TSectionsRecord* TMemStreamIniFile::FindSection(std::string_view Section) const {
  auto it = m_ByName.find(Section);
  return it == m_ByName.end() ? nullptr : it->second;
}

std::string TMemStreamIniFile::FindConent(std::string_view Ident, std::string_view Default,
                                          const TSectionsRecord& Section) {
  const TContentRecord* rec = Section.Find(NormaliseKey(Ident));
  return rec ? rec->ContentInfo : std::string(Default);
}

int32_t TMemStreamIniFile::FindConent(std::string_view Ident, int32_t Default,
                                      const TSectionsRecord& Section) {
  const TContentRecord* rec = Section.Find(NormaliseKey(Ident));
  // Payload integers are signed decimal; hexadecimal spellings give the default.
  return rec ? rtl::DecimalStrToIntDef(rec->ContentInfo, Default) : Default;
}

std::string TMemStreamIniFile::MemIniReadString(std::string_view Section, std::string_view Ident,
                                                std::string_view Default) const {
  const TSectionsRecord* sec = FindSection(Section);
  return sec ? FindConent(Ident, Default, *sec) : std::string(Default);
}

int32_t TMemStreamIniFile::MemIniReadInteger(std::string_view Section, std::string_view Ident,
                                             int32_t Default) const {
  const TSectionsRecord* sec = FindSection(Section);
  return sec ? FindConent(Ident, Default, *sec) : Default;
}

void TMemStreamIniFile::ReadSections(rtl::TStringList& Strings) const {
  Strings.Clear();
  for (const auto& rec : m_Sections) Strings.Add(rec->Sections);
}
