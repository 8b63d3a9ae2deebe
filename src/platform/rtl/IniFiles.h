// An INI file on disk, read and written the way the system's profile routines do it: section
// and key names match ignoring ASCII case, values come back without surrounding blanks and
// without one pair of surrounding quotes, a missing file or key gives the default.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <sys/types.h>
#include <unordered_map>
#include <vector>

#include "platform/rtl/Classes.h"

namespace rtl {

class TIniFile {
 public:
  // The file need not exist. When it does not exist under the exact name, a file of the same
  // folder whose name differs only in ASCII case is used.
  explicit TIniFile(std::string_view fileName);

  const std::string& FileName() const { return fileName_; }

  std::string ReadString(std::string_view Section, std::string_view Ident, std::string_view Default);
  // Decimal, or hexadecimal after "$" or "0x"; anything else gives the default.
  int32_t ReadInteger(std::string_view Section, std::string_view Ident, int32_t Default);
  // The same, and a value outside Min..Max gives the default too.
  int32_t ReadInteger(std::string_view Section, std::string_view Ident, int32_t Default,
                      int32_t Min, int32_t Max);
  // An integer other than 0 is true; a value that is no integer gives the default.
  bool ReadBool(std::string_view Section, std::string_view Ident, bool Default);
  bool SectionExists(std::string_view Section);
  bool ValueExists(std::string_view Section, std::string_view Ident);
  // The key names of the section / the section names, in file order; the list is cleared first.
  void ReadSection(std::string_view Section, TStringList& Strings);
  void ReadSections(TStringList& Strings);

  // Each write rewrites the whole file through a temporary file in the same folder that is
  // renamed over the original, so a reader never sees a half-written file. A value (and a
  // section or key name) is cut at its first CR or LF, so it can never add a line. False when
  // the file could not be written; the original is then left as it was.
  bool WriteString(std::string_view Section, std::string_view Ident, std::string_view Value);
  bool WriteInteger(std::string_view Section, std::string_view Ident, int32_t Value);
  bool WriteBool(std::string_view Section, std::string_view Ident, bool Value);
  // Removes every section of that name with all its lines. True also when there was none.
  bool EraseSection(std::string_view Section);
  bool DeleteKey(std::string_view Section, std::string_view Ident);

 private:
  struct TKeyLine {
    std::string name;   // trimmed, as written
    std::string value;  // trimmed, quotes still on
    size_t line;
  };
  struct TSection {
    std::string name;
    size_t header;  // line of "[name]"
    size_t end;     // one past its last line
    std::vector<TKeyLine> keys;
  };
  // The file as lines of UTF-8 text, with its sections indexed.
  struct TContent {
    std::vector<std::string> lines;
    std::vector<TSection> sections;
    std::unordered_map<std::string, size_t> firstSection;  // lower-cased name -> index
    bool utf8Bom = false;
  };

  // The path to use: the exact name, or one differing only in case when only that exists.
  std::string ResolvePath() const;
  // The current content: re-read when the file changed since it was last read.
  const TContent& Load();
  static void Parse(TContent& content);
  static void Decode(std::string_view bytes, TContent& content);
  const TSection* FindSection(const TContent& content, std::string_view Section) const;
  static const TKeyLine* FindKey(const TSection& section, std::string_view Ident);
  bool Save(TContent content);
  // Ties the cached content to the file as it is now, to notice later changes by others.
  void Remember(const std::string& path, bool exists, const struct stat& st);

  std::string fileName_;
  TContent content_;
  bool loaded_ = false;
  // What the loaded content was read from, to notice changes by others.
  std::string loadedPath_;
  bool loadedExists_ = false;
  dev_t dev_ = 0;
  ino_t ino_ = 0;
  off_t size_ = 0;
  timespec mtime_{};
};

}  // namespace rtl
