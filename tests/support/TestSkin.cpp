/*
 * Builds test skins: a temporary folder that can be made the program folder, a Skin.xml written
 * from rows of element path, attribute and value, and strip PNGs of flat-coloured cells.
 * BuildSkinXml walks each row's path from the root with Step, which finds or appends each element,
 * then sets the attribute. Only after all rows does it add a declaration, re-encoding the body to
 * GBK when asked. PaintStrip colours every pixel by its cell and writes the picture through
 * WritePng.
 */
#include "support/TestSkin.h"

#include <pugixml.hpp>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "platform/rtl/Strings.h"
#include "platform/rtl/System.h"
#include "support/TestPng.h"

namespace testsupport {

namespace {

// Empty steps are dropped: "a//b/" gives {"a", "b"} and "" gives none, which leaves the row on the
// root.
std::vector<std::string> SplitPath(std::string_view path) {
  std::vector<std::string> steps;
  size_t at = 0;
  while (at < path.size()) {
    size_t slash = path.find('/', at);
    if (slash == std::string_view::npos) slash = path.size();
    if (slash > at) steps.emplace_back(path.substr(at, slash - at));
    at = slash + 1;
  }
  return steps;
}

pugi::xml_node Step(pugi::xml_node parent, const std::string& step) {
  const size_t hash = step.find('#');
  const size_t bracket = step.find('[');
  // '#' is checked before '[', so "item#a[1]" matches the name "a[1]".
  if (hash != std::string::npos) {
    const std::string tag = step.substr(0, hash), name = step.substr(hash + 1);
    for (pugi::xml_node c = parent.child(tag.c_str()); c; c = c.next_sibling(tag.c_str()))
      if (name == c.attribute("name").value()) return c;
    pugi::xml_node c = parent.append_child(tag.c_str());
    c.append_attribute("name") = name.c_str();
    return c;
  }
  if (bracket != std::string::npos) {
    const std::string tag = step.substr(0, bracket);
    // atoi reads the digits after '[' and stops at ']'.
    const int n = std::atoi(step.c_str() + bracket + 1);
    pugi::xml_node c;
    int seen = 0;
    for (pugi::xml_node k = parent.child(tag.c_str()); k; k = k.next_sibling(tag.c_str()))
      if (++seen == n) return k;
    // Appends only the children still missing and returns the last of them: "row[3]" with one
    // existing row appends two and returns the second new one.
    for (; seen < n; ++seen) c = parent.append_child(tag.c_str());
    return c;
  }
  pugi::xml_node c = parent.child(step.c_str());
  return c ? c : parent.append_child(step.c_str());
}

}  // namespace

TTempProgramFolder::TTempProgramFolder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "qelm-test-XXXXXX").string();
  // mkdtemp fills in the XXXXXX in place; on failure m_path stays empty, so the destructor removes
  // nothing.
  if (char* made = mkdtemp(pattern.data())) m_path = made;
}

TTempProgramFolder::~TTempProgramFolder() {
  // Resets the program folder only if this object set it.
  if (m_current) rtl::SetProgramFolder("");
  std::error_code ec;
  if (!m_path.empty()) std::filesystem::remove_all(m_path, ec);
}

void TTempProgramFolder::MakeCurrent() {
  rtl::SetProgramFolder(m_path);
  m_current = true;
}

std::string TTempProgramFolder::SkinFolder(std::string_view name) const {
  const std::string folder = rtl::PathJoin(rtl::PathJoin(m_path, "Skin"), name);
  std::error_code ec;
  // Errors from create_directories are ignored; the path is returned either way.
  std::filesystem::create_directories(folder, ec);
  return folder;
}

std::string BuildSkinXml(const TSkinTable& rows, const TSkinXmlOptions& options) {
  pugi::xml_document doc;
  pugi::xml_node root = doc.append_child(options.rootTag.c_str());
  for (const TSkinRow& row : rows) {
    pugi::xml_node node = root;
    for (const std::string& step : SplitPath(row.path)) node = Step(node, step);
    // Such a row only makes sure its elements exist.
    if (row.attribute.empty()) continue;
    pugi::xml_attribute a = node.attribute(row.attribute.c_str());
    if (!a) a = node.append_attribute(row.attribute.c_str());
    // An existing attribute is overwritten, so a later row with the same path and attribute wins.
    a = row.value.c_str();
  }
  std::ostringstream body;
  // Saved without a declaration, because the one added below must name the final encoding.
  doc.save(body, "  ", pugi::format_indent | pugi::format_no_declaration, pugi::encoding_utf8);
  if (options.encoding == TSkinEncoding::Gbk)
    return "<?xml version=\"1.0\" encoding=\"GBK\"?>\n" + rtl::Utf8ToGbk(body.str());
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + body.str();
}

bool WriteTextFile(const std::string& path, std::string_view bytes) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  // Written as binary so the bytes are not altered.
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return std::fclose(f) == 0 && ok;
}

bool WriteSkinXml(const std::string& folder, const TSkinTable& rows,
                  const TSkinXmlOptions& options) {
  return WriteTextFile(rtl::PathJoin(folder, "Skin.xml"), BuildSkinXml(rows, options));
}

uint32_t CellColor(int cell) {
  static constexpr uint32_t kColors[] = {
      0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFF00, 0xFFFF00FF, 0xFF00FFFF,
      0xFF800000, 0xFF008000, 0xFF000080, 0xFF808000, 0xFF800080, 0xFF008080,
  };
  constexpr int n = static_cast<int>(sizeof kColors / sizeof kColors[0]);
  if (cell >= 0 && cell < n) return kColors[cell];
  // Beyond the table: still distinct, still opaque.
  return 0xFF000000u | (static_cast<uint32_t>(cell) * 0x9E3779B1u & 0x00FFFFFFu);
}

bool PaintStrip(const std::string& path, int cellWidth, int cellHeight,
                const std::vector<uint32_t>& cellColors, bool stacked) {
  const int count = static_cast<int>(cellColors.size());
  if (count == 0 || cellWidth <= 0 || cellHeight <= 0) return false;
  // Three 10×4 cells make a 30×4 strip, or 10×12 when stacked.
  const int w = stacked ? cellWidth : cellWidth * count;
  const int h = stacked ? cellHeight * count : cellHeight;
  std::vector<uint32_t> pixels(size_t(w) * size_t(h));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      pixels[size_t(y) * size_t(w) + size_t(x)] =
          cellColors[size_t(stacked ? y / cellHeight : x / cellWidth)];
  return WritePng(path, w, h, pixels);
}

bool PaintStrip(const std::string& path, int cellWidth, int cellHeight, int count, bool stacked) {
  std::vector<uint32_t> colors;
  // A count of zero or less leaves colours empty, so the other overload returns false.
  for (int i = 0; i < count; ++i) colors.push_back(CellColor(i));
  return PaintStrip(path, cellWidth, cellHeight, colors, stacked);
}

}  // namespace testsupport
