// TMemStreamIniFile: INI text held in a byte buffer (every payload between our threads and
// processes), indexed into sections and keys and answering lookups with defaults.
//
// One instance belongs to one consumer thread and is reused for every message:
// Clear, LoadFromBuffer, then any number of reads.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace rtl {
class TStringList;
}

// One key line of a section: the name as written and its value (both UTF-8).
struct TContentRecord {
  std::string Content;
  std::string ContentInfo;
  std::string Key;  // normalised name: trimmed, ASCII letters folded to lower case
};

// One section: its name as written and its keys in order of appearance. Lookups go through
// the normalised names; the first occurrence of a name answers. A name seen again answers with
// the keys of its first appearance, which it shares rather than copies.
struct TSectionsRecord {
  std::string Sections;
  std::vector<TContentRecord> SectionsList;

  TSectionsRecord() = default;
  // The index points into the record's own key list, so a copy builds an index of its own.
  TSectionsRecord(const TSectionsRecord& other);
  TSectionsRecord& operator=(const TSectionsRecord& other);
  TSectionsRecord(TSectionsRecord&&) noexcept = default;
  TSectionsRecord& operator=(TSectionsRecord&&) noexcept = default;

  // The first key record whose normalised name is key, or null.
  const TContentRecord* Find(std::string_view key) const;
  // The keys this section answers with: its own, or those of the first appearance of its name.
  const std::vector<TContentRecord>& Keys() const { return m_Same ? m_Same->Keys() : SectionsList; }

 private:
  friend class TMemStreamIniFile;
  void BuildIndex();
  // The first appearance of this name, when this is a repeat (its own list is then empty).
  const TSectionsRecord* m_Same = nullptr;
  // Built only for sections with many keys; a payload's few keys are found faster by a scan.
  std::unordered_map<std::string_view, const TContentRecord*> SectionsHash;
};

class TMemStreamIniFile {
 public:
  // The file name is kept for the class library's shape only: nothing is read from disk.
  explicit TMemStreamIniFile(std::string_view FileName = {});
  ~TMemStreamIniFile();
  TMemStreamIniFile(const TMemStreamIniFile&) = delete;
  TMemStreamIniFile& operator=(const TMemStreamIniFile&) = delete;
  TMemStreamIniFile(TMemStreamIniFile&&) noexcept = default;
  TMemStreamIniFile& operator=(TMemStreamIniFile&&) noexcept = default;

  void Clear();
  // Clears, then parses iBuflen bytes (none when iBuflen <= 0 or pBuf is null). Bytes without a
  // byte-order mark are GBK. Returns false when parsing was cut short by a failure; what was
  // indexed up to then stays readable.
  bool LoadFromBuffer(const void* pBuf, int32_t iBuflen);
  bool LoadFromBuffer(std::string_view bytes);

  // Section names match exactly; key names after trimming and folding ASCII letters.
  std::string MemIniReadString(std::string_view Section, std::string_view Ident,
                               std::string_view Default) const;
  // A value that is not an integer by the class library's rules gives Default too.
  int32_t MemIniReadInteger(std::string_view Section, std::string_view Ident,
                            int32_t Default) const;

  // The key lookups inside one section.
  static std::string FindConent(std::string_view Ident, std::string_view Default,
                                const TSectionsRecord& Section);
  static int32_t FindConent(std::string_view Ident, int32_t Default,
                            const TSectionsRecord& Section);

  // Replaces the list's lines with the section names in order of appearance.
  void ReadSections(rtl::TStringList& Strings) const;

  const std::vector<std::unique_ptr<TSectionsRecord>>& pSectionsList() const {
    return m_Sections;
  }
  const std::string& FileName() const { return m_FileName; }

  // The normalised form of a key name.
  static std::string NormaliseKey(std::string_view name);

 private:
  const TSectionsRecord* FindSection(std::string_view Section) const;
  void Parse(std::string_view text);
  void LinkRepeatedSections();

  std::string m_FileName;
  std::vector<std::unique_ptr<TSectionsRecord>> m_Sections;
  // The first section of each name exactly as written, for FindSection.
  std::unordered_map<std::string_view, const TSectionsRecord*> m_ByName;
};
