// Test skins: a temporary program folder with skin folders in it, a Skin.xml written from a
// table of (element path, attribute, value) rows, and strip pictures painted one flat colour per
// cell, so a test can tell from one pixel which cell a control drew.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace testsupport {

// A folder under the system's temporary folder, removed with everything in it on destruction.
// MakeCurrent() points rtl::ProgramFolder() at it until the object goes.
class TTempProgramFolder {
 public:
  TTempProgramFolder();
  ~TTempProgramFolder();
  TTempProgramFolder(const TTempProgramFolder&) = delete;
  TTempProgramFolder& operator=(const TTempProgramFolder&) = delete;

  const std::string& Path() const { return m_path; }
  void MakeCurrent();
  // Creates (when needed) and returns Path()/Skin/<name>.
  std::string SkinFolder(std::string_view name = "Default") const;

 private:
  std::string m_path;
  bool m_current = false;
};

// One row of a Skin.xml table. The element path is "/"-separated from the root, empty for the
// root itself; each step is
//   tag          the first child with that tag (created when missing),
//   tag#name     the first child with that tag whose name attribute is name (created with it),
//   tag[n]       the n-th child with that tag, from 1 (created up to n when missing).
// Elements are created in the order the rows first mention them. An empty attribute only makes
// sure the element exists.
struct TSkinRow {
  std::string path;
  std::string attribute;
  std::string value;
};
using TSkinTable = std::vector<TSkinRow>;

enum class TSkinEncoding { Utf8, Gbk };

struct TSkinXmlOptions {
  std::string rootTag = "skinxml";
  TSkinEncoding encoding = TSkinEncoding::Utf8;
};

// The file's bytes: an XML declaration naming the encoding, then the elements.
std::string BuildSkinXml(const TSkinTable& rows, const TSkinXmlOptions& options = {});
// Writes folder/Skin.xml; false when the file cannot be written.
bool WriteSkinXml(const std::string& folder, const TSkinTable& rows,
                  const TSkinXmlOptions& options = {});
bool WriteTextFile(const std::string& path, std::string_view bytes);

// A distinct opaque flat colour (0xAARRGGBB) for each cell number.
uint32_t CellColor(int cell);

// Paints a strip of cells side by side (stacked when asked), cell i in cellColors[i], each
// cellWidth by cellHeight, into a PNG file. False when it cannot be written.
bool PaintStrip(const std::string& path, int cellWidth, int cellHeight,
                const std::vector<uint32_t>& cellColors, bool stacked = false);
// The same with count cells coloured CellColor(0 .. count-1).
bool PaintStrip(const std::string& path, int cellWidth, int cellHeight, int count,
                bool stacked = false);

}  // namespace testsupport
