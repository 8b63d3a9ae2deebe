/*
 * Loads a skin's Skin.xml into the typed records of TSkinControl and resolves the skin's folder
 * and picture files. SkinFolder picks the folder, and LoadSkinXml parses the document into
 * m_SkinXml and runs the section loaders for the load set. LoadSkinOrDefault retries once with
 * kDefaultSkinName when the named skin gives no known section. Each loader looks up one section
 * under the root and writes only the records whose elements it finds; a missing section or element
 * leaves its fields untouched.
 */
#include "skin/uSkinControl.h"

#include <cstdio>
#include <cstring>
#include <exception>

#include "platform/rtl/SafeFile.h"
#include "platform/rtl/Strings.h"
#include "platform/rtl/System.h"
#include "platform/rtl/XmlFile.h"
#include "skin/uSkinReaders.h"

// The process-wide skin controller; TSkinFrm tests it for null before borrowing the active skin's
// pictures and selection settings.
std::unique_ptr<TSkinControl> g_SkinControl;

using namespace skinxml;
using rtl::TPoint;
using rtl::TRect;

namespace {

// Byte limits handed to ReadText: names and captions take 100, picture names mostly 200.
constexpr size_t kText100 = 100;
constexpr size_t kText200 = 200;

// The attribute's text; empty when the element lacks it.
std::string_view Attr(const pugi::xml_node& node, const char* name) {
  return node.attribute(name).value();
}

std::string Text(const pugi::xml_node& node, const char* name, size_t maxBytes) {
  return ReadText(Attr(node, name), maxBytes);
}

int32_t Number(const pugi::xml_node& node, const char* name, int32_t def) {
  return ReadNumber(Attr(node, name), def);
}

// The third argument is ReadFlag's trimmed switch, not a default value; "visible" is read with
// true in some places and false in others.
bool Flag(const pugi::xml_node& node, const char* name, bool trimmed) {
  return ReadFlag(Attr(node, name), trimmed);
}

// Both point pairs go to ReadPair unchanged; which one applies is decided there.
TPoint Pair(const pugi::xml_node& node, const char* name, TPoint defaults, TPoint fallback) {
  return ReadPair(Attr(node, name), defaults, fallback);
}

TRect Rect(const pugi::xml_node& node, const char* name, TRect defaults, TRect fallback) {
  return ReadRect(Attr(node, name), defaults, fallback);
}

void Show(const pugi::xml_node& node, const char* name, TShow& show) {
  ReadShow(Attr(node, name), show);
}

// Tag is the element's own name, while Name is its "name" attribute; each loader chooses which of
// the two it matches on.
std::string_view Tag(const pugi::xml_node& node) { return node.name(); }
std::string_view Name(const pugi::xml_node& node) { return Attr(node, "name"); }

// Visits the element children of a section, first to last. Comments and processing
// instructions are not children here.
template <typename Visit>
void ForEachChild(const pugi::xml_node& section, Visit visit) {
  for (pugi::xml_node child = section.first_child(); child; child = child.next_sibling())
    if (child.type() == pugi::node_element) visit(child);
}

// Counts the same children ForEachChild visits, so text between elements is not counted.
size_t ElementChildCount(const pugi::xml_node& section) {
  size_t n = 0;
  ForEachChild(section, [&](const pugi::xml_node&) { ++n; });
  return n;
}

constexpr TPoint kPair32{32, 32};
constexpr TPoint kPair22{22, 22};
constexpr TRect kRect0123{0, 1, 2, 3};
constexpr TRect kFrameFallback{3, 5, 7, 20};
constexpr TRect kPanelFallback{15, 10, 70, 40};
constexpr TRect kMenuCorner{4, 4, 48, 18};
constexpr TRect kBackCorner{60, 110, 340, 120};

// Sets how ReadButton treats visible: Read takes the "visible" attribute, True and False force the
// value, and Untouched keeps whatever the field held.
enum class TVisible { Read, True, False, Untouched };

// How one kind of button element is read. Every button reads name, relyname, show,
// statusimage, statussize, statuspos, statuscount and statuslist.
struct TButtonRule {
  TPoint sizeDefaults;
  TPoint sizeFallback;
  int32_t countDefault;
  size_t listEntries;  // 3 or 4
  TVisible visible;
  bool caption;
};

// Reads the fields in a fixed order using the rule's size and count defaults. statuspos always
// uses 32 by 32, and caption is read only when the rule asks for it.
void ReadButton(const pugi::xml_node& node, TSysBtn& btn, const TButtonRule& rule) {
  btn.name = Text(node, "name", kText100);
  btn.relyname = Text(node, "relyname", kText100);
  switch (rule.visible) {
    case TVisible::Read: btn.visible = Flag(node, "visible", false); break;
    case TVisible::True: btn.visible = true; break;
    case TVisible::False: btn.visible = false; break;
    case TVisible::Untouched: break;
  }
  Show(node, "show", btn.Show);
  btn.statusimage = Text(node, "statusimage", kText200);
  btn.statussize = Pair(node, "statussize", rule.sizeDefaults, rule.sizeFallback);
  btn.statuspos = Pair(node, "statuspos", kPair32, kPair32);
  btn.statuscount = Number(node, "statuscount", rule.countDefault);
  // ReadStateList receives the first listEntries slots of the statuslist array.
  ReadStateList(Attr(node, "statuslist"), btn.statuslist.data(), rule.listEntries);
  if (rule.caption) btn.caption = Text(node, "caption", kText100);
}

// The "button rows" of the toolbar section: visible read, 32 by 32 size and offset.
constexpr TButtonRule ToolbarRows(int32_t countDefault, size_t listEntries) {
  return {kPair32, kPair32, countDefault, listEntries, TVisible::Read, false};
}

// The single-purpose buttons of "distinctive": always visible, 22 by 22.
constexpr TButtonRule DistinctiveButton(bool caption) {
  // Each such button has a count default of 3 and three list entries.
  return {kPair22, kPair22, 3, 3, TVisible::True, caption};
}

// The fields both overlays of the back panel share; their corner rules differ.
void ReadOverlay(const pugi::xml_node& node, std::string& image, bool& visible, TRect& pos) {
  image = Text(node, "image", kText200);
  visible = Flag(node, "visible", true);
  // Both overlays' pos use the back panel's corner rectangle as defaults and fallback.
  pos = Rect(node, "pos", kBackCorner, kBackCorner);
}

// One picture of "normal": statusimage, corner, statussize, statuscount, then the list
// counted against the count just read.
void ReadSharedPicture(const pugi::xml_node& node, std::string& image, TRect& corner,
                       TPoint& size, int32_t& count, TStateList3& list) {
  image = Text(node, "statusimage", kText200);
  corner = Rect(node, "corner", kMenuCorner, kMenuCorner);
  size = Pair(node, "statussize", {0, 1}, kPair22);
  // The count just read is passed to ReadCountedStateList, so it must be read before the list.
  count = Number(node, "statuscount", 3);
  ReadCountedStateList(Attr(node, "statuslist"), count, list);
}

void ReadIndicator(const pugi::xml_node& node, std::string& image, std::string& relyname,
                   TShow& show, TPoint& pos) {
  image = Text(node, "statusimage", kText200);
  relyname = Text(node, "relyname", kText200);
  Show(node, "show", show);
  // statuspos uses {0, 1} defaults and a 22 by 22 fallback, the same pair as ReadSharedPicture's
  // size.
  pos = Pair(node, "statuspos", {0, 1}, kPair22);
}

}  // namespace

// False when the file is missing, unreadable or fails to parse. A failed parse resets doc, so a
// partly parsed tree is not kept.
bool skinxml::LoadSkinDocument(const std::string& path, pugi::xml_document& doc) {
  std::string data;
  if (!rtl::FileExists(path) || !rtl::ReadFileContents(path, data)) return false;
  if (rtl::ParseXmlText(std::move(data), doc)) return true;
  doc.reset();
  return false;
}

// ---- object ----

TSkinControl::TSkinControl(TSkinLoadSet loadSet)
    : m_SkinXml(std::make_unique<pugi::xml_document>()), m_loadSet(loadSet) {}

TSkinControl::~TSkinControl() = default;

// A name that is empty, holds a separator, or is . or .. becomes "Default"; any other name passes
// through unchanged.
std::string SafeSkinName(std::string_view name) {
  if (name.empty() || name.find_first_of("/\\") != std::string_view::npos || name == "." || name == "..")
    return "Default";
  return std::string(name);
}

// Stored as given; SkinFolder resolves it under Skin/ ignoring case.
void TSkinControl::SetSkinPath(std::string_view name) { m_skinPath = std::string(name); }

void TSkinControl::SetSkinFolder(std::string_view folder) { m_folderOverride = std::string(folder); }

std::string TSkinControl::SkinFolder() const {
  // An override wins outright: when it names no existing folder the result is empty, and
  // m_skinPath is not consulted.
  if (!m_folderOverride.empty())
    return rtl::DirectoryExists(m_folderOverride) ? m_folderOverride : std::string();
  // Both the Skin folder and the skin's own folder are matched ignoring case. Either one missing,
  // or an empty m_skinPath, gives an empty result.
  const std::string skins = rtl::FindFileIgnoringCase(rtl::ProgramFolder(), "Skin");
  if (skins.empty() || m_skinPath.empty()) return {};
  std::string folder = rtl::FindFileIgnoringCase(skins, m_skinPath);
  return rtl::DirectoryExists(folder) ? folder : std::string();
}

std::string SkinPicturePath(const std::string& folder, std::string_view picture) {
  // A picture is a file of the skin folder itself: a name that could reach outside it is
  // treated as missing.
  if (folder.empty() || picture.empty() || picture == "." || picture == ".." ||
      picture.find_first_of("/\\") != std::string_view::npos ||
      picture.find('\0') != std::string_view::npos)
    return {};
  // Matched inside the folder ignoring case, and kept only if a file exists there.
  std::string path = rtl::FindFileIgnoringCase(folder, picture);
  return rtl::FileExists(path) ? path : std::string();
}

std::string TSkinControl::PicturePath(std::string_view picture) const {
  if (picture.empty()) return {};
  // An empty folder makes SkinPicturePath return empty, so every picture counts as missing when no
  // skin folder resolves.
  return SkinPicturePath(SkinFolder(), picture);
}

pugi::xml_node TSkinControl::Section(const char* name) const {
  // A missing section gives a null node, which each loader tests before reading.
  return m_SkinXml->document_element().child(name);
}

std::vector<TSkinControl::TSectionLoader> TSkinControl::Loaders(TSkinLoadSet loadSet) {
  // The page host's list omits LoadMenuBtn, LoadSkin and LoadNetwork, leaving 11 loaders to the
  // shell's 14. Both lists run in order, and LoadToolbar, LoadURLFrame and LoadSearchFrame all
  // read the toolbar section into different parts of m_Toolbar.
  if (loadSet == lsPageHost)
    return {&TSkinControl::LoadWindows,       &TSkinControl::LoadBackPanel,
            &TSkinControl::LoadHeader,        &TSkinControl::LoadToolbar,
            &TSkinControl::LoadURLFrame,      &TSkinControl::LoadSearchFrame,
            &TSkinControl::LoadCollectionbar, &TSkinControl::LoadTabbar,
            &TSkinControl::LoadNormal,        &TSkinControl::LoadAddress,
            &TSkinControl::LoadDistinctive};
  return {&TSkinControl::LoadWindows,       &TSkinControl::LoadBackPanel,
          &TSkinControl::LoadHeader,        &TSkinControl::LoadToolbar,
          &TSkinControl::LoadURLFrame,      &TSkinControl::LoadSearchFrame,
          &TSkinControl::LoadMenuBtn,       &TSkinControl::LoadCollectionbar,
          &TSkinControl::LoadTabbar,        &TSkinControl::LoadNormal,
          &TSkinControl::LoadAddress,       &TSkinControl::LoadDistinctive,
          &TSkinControl::LoadSkin,          &TSkinControl::LoadNetwork};
}

bool TSkinControl::LoadSkinXml() {
  // When no folder resolves, the load fails before anything is parsed.
  const std::string folder = SkinFolder();
  if (folder.empty()) return false;
  const std::string path = rtl::FindFileIgnoringCase(folder, "Skin.xml");
  // One guarded unit: the first error ends the load; what was written so far stays.
  try {
    // A missing or unreadable file returns false with m_SkinXml as it was; a parse failure returns
    // false with it emptied.
    if (!skinxml::LoadSkinDocument(path, *m_SkinXml)) return false;
    for (TSectionLoader loader : Loaders(m_loadSet)) (this->*loader)();
  } catch (const ESkinLoadError&) {
  } catch (const std::exception&) {
  }
  // Also reached after any caught exception, so true means the load ran, not that every section
  // was read.
  return true;
}

bool TSkinControl::HasSections() const {
  // A document is usable when its root holds at least one of these sections; each list matches the
  // sections its load set reads, with the window size read from the root itself.
  static const char* const kShell[] = {"backpanel", "header",      "toolbar", "mainmenu", "collection",      "tab",
                                       "normal",    "address",     "distinctive", "skin", "networkfavorites"};
  static const char* const kPageHost[] = {"backpanel", "header", "toolbar", "collection", "tab",
                                          "normal",    "address", "distinctive"};
  // A document without a root element gives a null root, whose child lookups all fail, so the
  // result is false.
  const pugi::xml_node root = m_SkinXml->document_element();
  auto any = [&](const auto& names) {
    for (const char* name : names)
      if (root.child(name)) return true;
    return false;
  };
  return m_loadSet == lsPageHost ? any(kPageHost) : any(kShell);
}

TSkinControl::TSkinUse TSkinControl::LoadSkinOrDefault(std::string_view who) {
  // First attempt, with the folder or name already set.
  if (LoadSkinXml() && HasSections()) return TSkinUse::Named;
  // Kept for the message before either branch changes the name.
  const std::string named = m_folderOverride.empty() ? m_skinPath : m_folderOverride;
  if (m_folderOverride.empty()) {
    // Already the default: there is nothing further to fall back to, so the result is None without
    // a second load.
    if (rtl::SameTextAscii(m_skinPath, kDefaultSkinName)) return TSkinUse::None;
    m_skinPath = kDefaultSkinName;
  } else {
    // The same folder of skins as the one named.
    std::string parent = m_folderOverride;
    while (parent.size() > 1 && parent.back() == '/') parent.pop_back();
    // Example: "/opt/app/Skin/Blue/" loses its trailing slash, the last slash sits at 13, the name
    // is "Blue" and the parent "/opt/app/Skin". A bare "Blue" has parent ".", and "/Blue" has
    // parent "/".
    const size_t slash = parent.rfind('/');
    const std::string name = slash == std::string::npos ? parent : parent.substr(slash + 1);
    if (rtl::SameTextAscii(name, kDefaultSkinName)) return TSkinUse::None;
    parent = slash == std::string::npos ? "." : slash == 0 ? "/" : parent.substr(0, slash);
    std::string fallback = rtl::FindFileIgnoringCase(parent, kDefaultSkinName);
    // The default folder is matched ignoring case, else it is the plain join under the same
    // parent.
    m_folderOverride = fallback.empty() ? rtl::PathJoin(parent, kDefaultSkinName) : fallback;
  }
  // The new m_skinPath or m_folderOverride stays in effect after this call, so later SkinFolder
  // and PicturePath calls resolve the default skin.
  std::fprintf(stderr, "%.*s: the skin \"%s\" cannot be used; \"%s\" is used for this run\n",
               static_cast<int>(who.size()), who.data(), named.c_str(), kDefaultSkinName);
  // Default only when the default skin also loads and has a known section; otherwise None.
  return LoadSkinXml() && HasSections() ? TSkinUse::Default : TSkinUse::None;
}

// ---- window size, back panel, caption bar ----

void TSkinControl::LoadWindows() {
  // Read from the root element's "size" for both load sets, whether or not any section is present.
  const TPoint size = ReadWindowSize(Attr(m_SkinXml->document_element(), "size"));
  m_initwindow.windowX = size.X;
  m_initwindow.windowY = size.Y;
}

void TSkinControl::LoadBackPanel() {
  const pugi::xml_node section = Section("backpanel");
  if (!section) return;
  TBackPanel& p = m_BackPanel;
  p.name = Text(section, "name", kText100);
  p.image = Text(section, "bkimage", kText200);
  p.corner = Rect(section, "corner", kBackCorner, kBackCorner);
  // The overlays are read only when the panel has exactly two element children; otherwise name,
  // image and corner are updated and the overlay fields keep their earlier values.
  if (ElementChildCount(section) != 2) return;
  int index = 0;
  ForEachChild(section, [&](const pugi::xml_node& child) {
    // Position decides: the first child fills the web-name overlay with a full show, the second
    // the web-flag overlay with a two-way show.
    if (index++ == 0) {
      ReadOverlay(child, p.webnameImage, p.webnameVisible, p.webnamePos);
      Show(child, "show", p.webnameShow);
    } else {
      ReadOverlay(child, p.webflagImage, p.webflagVisible, p.webflagPos);
      p.webflagShow = ReadShowTwoWay(Attr(child, "show"));
    }
  });
}

void TSkinControl::LoadHeader() {
  const pugi::xml_node section = Section("header");
  if (!section) return;
  // The height defaults to 28, as for the toolbar, the search frame and the collection bar.
  m_Header.height = Number(section, "height", 28);
  // Header buttons are matched by their name attribute whatever the element's tag. Close, max and
  // min are forced visible, res is forced hidden, and feedback and skin read "visible".
  const struct {
    const char* name;
    TSysBtn THeader::*field;
    TVisible visible;
  } kButtons[] = {
      {"closebtn", &THeader::close, TVisible::True},
      {"maxbtn", &THeader::max, TVisible::True},
      {"minbtn", &THeader::min, TVisible::True},
      {"resbtn", &THeader::res, TVisible::False},
      {"feedbackbtn", &THeader::feedback, TVisible::Read},
      {"skinbtn", &THeader::skinbtn, TVisible::Read},
  };
  // Each button uses 32 by 32 sizes, a count default of 4 and three list entries; a child matching
  // no entry is ignored.
  ForEachChild(section, [&](const pugi::xml_node& child) {
    for (const auto& b : kButtons)
      if (Name(child) == b.name)
        ReadButton(child, m_Header.*b.field, {kPair32, kPair32, 4, 3, b.visible, false});
  });
}

// ---- toolbar, address frame, search frame, menu bar ----

void TSkinControl::LoadToolbar() {
  const pugi::xml_node section = Section("toolbar");
  if (!section) return;
  m_Toolbar.height = Number(section, "height", 28);
  const struct {
    const char* name;
    TToolBtn TToolBar::*field;
  } kButtons[] = {
      {"backbtn", &TToolBar::backbtn},       {"forwardbtn", &TToolBar::forwardbtn},
      {"stopbtn", &TToolBar::stopbtn},       {"refreshbtn", &TToolBar::refreshbtn},
      {"homebtn", &TToolBar::homebtn},       {"favoritebtn", &TToolBar::favoritebtn},
      {"clearbtn", &TToolBar::clearbtn},
  };
  ForEachChild(section, [&](const pugi::xml_node& child) {
    // Only toolbtn elements count here; urlframe and searchframe children of the same section are
    // left to their own loaders.
    if (Tag(child) != "toolbtn") return;
    for (const auto& b : kButtons) {
      if (Name(child) != b.name) continue;
      TToolBtn& btn = m_Toolbar.*b.field;
      // ToolbarRows reads no caption, so caption and showcaption are read right after ReadButton.
      ReadButton(child, btn, ToolbarRows(4, 4));
      btn.caption = Text(child, "caption", kText100);
      btn.showcaption = Flag(child, "showcaption", false);
    }
  });
}

void TSkinControl::LoadURLFrame() {
  const pugi::xml_node section = Section("toolbar");
  if (!section) return;
  ForEachChild(section, [&](const pugi::xml_node& child) {
    // All four parts, dropdownbtn and gobtn included, must carry the urlframe tag; the name
    // attribute then chooses which record is filled.
    if (Tag(child) != "urlframe") return;
    const std::string_view name = Name(child);
    if (name == "urlframe") {
      TEditFrame& f = m_Toolbar.urlframe;
      f.name = Text(child, "name", kText100);
      f.relyleftname = Text(child, "relyleftname", kText100);
      f.relyrightname = Text(child, "relyrightname", kText100);
      f.height = Number(child, "height", 27);
      f.relyleftshow = ReadShowTwoWay(Attr(child, "relyleftshow"));
      f.relyrightshow = ReadShowTwoWay(Attr(child, "relyrightshow"));
      f.statusimage = Text(child, "statusimage", kText200);
      f.corner = Rect(child, "corner", kRect0123, kFrameFallback);
      f.pos = Rect(child, "pos", kRect0123, kFrameFallback);
    }
    if (name == "urlico") {
      TIcoFrame& ico = m_Toolbar.urlico;
      ico.name = Text(child, "name", kText100);
      ico.relyname = Text(child, "relyname", kText100);
      ico.statuspos = Pair(child, "statuspos", {5, 5}, {5, 5});
      Show(child, "show", ico.Show);
      ico.pos = Rect(child, "pos", kRect0123, kFrameFallback);
    }
    if (name == "dropdownbtn") ReadButton(child, m_Toolbar.dropdownbtn, ToolbarRows(3, 3));
    // gobtn has a count default of 4 with three list entries; dropdownbtn has 3 and 3.
    if (name == "gobtn") ReadButton(child, m_Toolbar.gobtn, ToolbarRows(4, 3));
  });
}

void TSkinControl::LoadSearchFrame() {
  const pugi::xml_node section = Section("toolbar");
  if (!section) return;
  ForEachChild(section, [&](const pugi::xml_node& child) {
    // As in LoadURLFrame, the searchframe tag admits the element and its name picks the field.
    if (Tag(child) != "searchframe") return;
    const std::string_view name = Name(child);
    if (name == "searchframe") {
      TSreachFrame& f = m_Toolbar.searchframe;
      f.height = Number(child, "height", 28);
      f.width = Number(child, "width", 60);
      f.name = Text(child, "name", kText100);
      f.relyname = Text(child, "relyname", kText100);
      Show(child, "show", f.Show);
      f.statuspos = Pair(child, "statuspos", kPair32, kPair32);
      f.visible = Flag(child, "visible", true);
      f.statusimage = Text(child, "statusimage", kText200);
      f.corner = Rect(child, "corner", kRect0123, kFrameFallback);
    }
    if (name == "searchico") {
      TIcoFrame& ico = m_Toolbar.searchico;
      ico.name = Text(child, "name", kText100);
      ico.relyname = Text(child, "relyname", kText100);
      ico.visible = Flag(child, "visible", false);
      Show(child, "show", ico.Show);
      ico.pos = Rect(child, "pos", kRect0123, kFrameFallback);
    }
    if (name == "searchbtn") ReadButton(child, m_Toolbar.searchbtn, ToolbarRows(3, 3));
    if (name == "searchselbtn") ReadButton(child, m_Toolbar.searchselbtn, ToolbarRows(3, 3));
  });
}

void TSkinControl::LoadMenuBtn() {
  const pugi::xml_node section = Section("mainmenu");
  if (!section) return;
  const struct {
    const char* name;
    TMenuBtn TMenuBar::*field;
  } kButtons[] = {
      {"filemenubtn", &TMenuBar::filemenu},
      {"viewmemubtn", &TMenuBar::viewmemu},
      {"favoritesmemubtn", &TMenuBar::favoritesmemu},
      {"collectionmemubtn", &TMenuBar::collectionmemu},
      {"toolmenubtn", &TMenuBar::toolmenu},
      {"helpmenubtn", &TMenuBar::helpmenu},
  };
  ForEachChild(section, [&](const pugi::xml_node& child) {
    // Menu entries need the menu tag and one of these names exactly as spelled, "memu" included.
    if (Tag(child) != "menu") return;
    for (const auto& b : kButtons) {
      if (Name(child) != b.name) continue;
      TMenuBtn& m = m_Menubar.*b.field;
      m.name = Text(child, "name", kText100);
      m.relyname = Text(child, "relyname", kText100);
      Show(child, "show", m.show);
      m.statusimage = Text(child, "statusimage", kText200);
      m.statussize = Pair(child, "statussize", kPair32, kPair32);
      m.statuspos = Pair(child, "statuspos", kPair32, kPair32);
      m.statuscount = Number(child, "statuscount", 3);
      ReadStateList(Attr(child, "statuslist"), m.statuslist);
      m.corner = Rect(child, "corner", kMenuCorner, kMenuCorner);
    }
  });
}

// ---- recommended-sites bar, tab strip, shared pictures, address list ----

void TSkinControl::LoadCollectionbar() {
  const pugi::xml_node section = Section("collection");
  if (!section) return;
  TCollectionBar& c = m_Collectionbar;
  c.name = Text(section, "name", kText100);
  c.relyname = Text(section, "relyname", kText100);
  c.height = Number(section, "height", 28);
  c.statuspos = Pair(section, "statuspos", {4, 70}, {4, 70});
  // Every collectionbar child overwrites the same fields, so with several the last one wins; the
  // section's own name, height and offset are read once, before the loop.
  ForEachChild(section, [&](const pugi::xml_node& child) {
    if (Tag(child) != "collectionbar") return;
    c.interval = Number(child, "interval", 1);
    c.visible = Flag(child, "visible", false);
    Show(child, "show", c.Show);
    c.statusimage = Text(child, "statusimage", kText200);
    c.statusimageVisible = Flag(child, "statusvisible", true);
    c.corner = Rect(child, "corner", kBackCorner, kBackCorner);
  });
}

void TSkinControl::LoadTabbar() {
  const pugi::xml_node section = Section("tab");
  if (!section) return;
  TTab& t = m_Tabbar;
  t.name = Text(section, "name", kText100);
  t.height = Number(section, "height", 28);
  Show(section, "show", t.Show);
  t.relyname = Text(section, "relyname", kText100);
  t.statuspos = Pair(section, "statuspos", kPair32, kPair32);
  const struct {
    const char* name;
    std::string TTab::*field;
  } kIcons[] = {
      {"startico", &TTab::startico},
      {"closeico", &TTab::closeico},
      {"loadingico", &TTab::loadingico},
      {"defaultico", &TTab::defaultico},
  };
  // Children are matched by name only; the four icon names store just their statusimage text.
  ForEachChild(section, [&](const pugi::xml_node& child) {
    const std::string_view name = Name(child);
    if (name == "tabbar") {
      TTabbar& bar = t.tabbar;
      bar.name = Text(child, "name", kText100);
      bar.relyname = Text(child, "relyname", kText100);
      bar.top = Number(child, "top", 3);
      bar.height = Number(child, "height", 27);
      bar.statusimage = Text(child, "statusimage", kText200);
      bar.corner = Rect(child, "corner", kRect0123, kPanelFallback);
    }
    if (name == "addtabbtn")
      ReadButton(child, t.addtabbtn, {kPair22, kPair22, 3, 3, TVisible::True, false});
    // The move buttons keep their visible field unchanged and read four list entries each.
    if (name == "leftmovebtn")
      ReadButton(child, t.leftmovebtn, {kPair32, kPair32, 4, 4, TVisible::Untouched, false});
    if (name == "rightmovebtn")
      ReadButton(child, t.rightmovebtn, {kPair32, kPair32, 4, 4, TVisible::Untouched, false});
    if (name == "tabbkpanel") {
      TTabBkPanel& p = t.tabbkpanel;
      p.name = Text(child, "name", kText100);
      p.relyname = Text(child, "relyname", kText100);
      p.statusimage = Text(child, "statusimage", kText200);
      p.height = Number(child, "height", 32);
      p.visible = Flag(child, "visible", false);
      Show(child, "show", p.Show);
      p.statuscorner = Rect(child, "corner", kRect0123, kPanelFallback);
      p.pos = Rect(child, "pos", kRect0123, kPanelFallback);
    }
    for (const auto& icon : kIcons)
      if (name == icon.name) t.*icon.field = Text(child, "statusimage", kText200);
  });
}

void TSkinControl::LoadNormal() {
  const pugi::xml_node section = Section("normal");
  if (!section) return;
  TNormal& n = m_Normal;
  // Children are matched by tag; sysbtn, normalbtn and menu share ReadSharedPicture, so they share
  // its corner, size and count defaults.
  ForEachChild(section, [&](const pugi::xml_node& child) {
    const std::string_view tag = Tag(child);
    if (tag == "sysbtn")
      ReadSharedPicture(child, n.btnImage, n.btncorner, n.btnsize, n.btncount, n.btnlist);
    if (tag == "normalbtn")
      ReadSharedPicture(child, n.normalbtnImage, n.normalbtncorner, n.normalbtnsize,
                        n.normalbtncount, n.normalbtnlist);
    if (tag == "menu") {
      n.menucolor = Number(child, "color", 16777215);
      ReadSharedPicture(child, n.menuImage, n.menucorner, n.menusize, n.menucount, n.menulist);
    }
    if (tag == "menuitem") {
      n.menuitemImage = Text(child, "statusimage", kText200);
      n.page = Text(child, "page", kText100);
      n.dir = Text(child, "dir", kText100);
      n.menuitemcorner = Rect(child, "corner", kMenuCorner, kMenuCorner);
    }
    if (tag == "bkground") {
      n.frmimage = Text(child, "statusimage", kText200);
      n.frmcorner = Rect(child, "corner", {5, 32, 85, 34}, {5, 32, 85, 34});
    }
  });
}

void TSkinControl::LoadAddress() {
  const pugi::xml_node section = Section("address");
  if (!section) return;
  TAddress& a = m_Address;
  ForEachChild(section, [&](const pugi::xml_node& child) {
    const std::string_view name = Name(child);
    if (name == "addressbkpanel") {
      a.name = Text(child, "name", kText100);
      a.bkcolor = Number(child, "bkcolor", 16777215);
      a.lightcolor = Number(child, "lightcolor", 16447735);
      a.selcolor = Number(child, "selectcolor", 16768686);
      a.corner = Rect(child, "corner", kRect0123, kPanelFallback);
    }
    if (name == "addressclose") {
      // Only these five: the close button's anchor, corner, offset and visibility are not read.
      TSysBtn& b = a.colsebtn;
      b.name = Text(child, "name", kText100);
      b.statusimage = Text(child, "statusimage", kText200);
      // A 16 by 16 fallback, unlike the 32 by 32 used by other buttons.
      b.statussize = Pair(child, "statussize", kPair32, {16, 16});
      b.statuscount = Number(child, "statuscount", 3);
      ReadStateList(Attr(child, "statuslist"), b.statuslist.data(), 3);
    }
  });
}

// ---- special pictures and buttons, skin chooser, online indicator ----

void TSkinControl::LoadDistinctive() {
  const pugi::xml_node section = Section("distinctive");
  if (!section) return;
  TDistinctive& d = m_Distinctive;
  const struct {
    const char* name;
    TSysBtn TDistinctive::*field;
  } kButtons[] = {
      {"favbtn", &TDistinctive::favoritesbtn},
      {"sidefavbtn", &TDistinctive::sidefavoritesbtn},
      {"hidefavbtn", &TDistinctive::hidefavoritesbtn},
      {"curpagebtn", &TDistinctive::curpagebtn},
      {"newpagebtn", &TDistinctive::newpagebtn},
      {"soundnobtn", &TDistinctive::soundnobtn},
      {"soundyesbtn", &TDistinctive::soundyesbtn},
  };
  ForEachChild(section, [&](const pugi::xml_node& child) {
    // Tag tests first, then name tests: one child may pass one of each.
    const std::string_view tag = Tag(child);
    // Some picture names are capped at 100 bytes and others at 200, as set for each tag.
    if (tag == "upgradeokico") d.upgradeokimage = Text(child, "statusimage", kText100);
    if (tag == "downloadico") d.downloadicoimage = Text(child, "statusimage", kText200);
    if (tag == "clearico") d.clearimage = Text(child, "statusimage", kText200);
    if (tag == "upgradeexitico") d.upgradeexitimage = Text(child, "statusimage", kText100);
    if (tag == "collectiondirico") d.collectiondirimage = Text(child, "statusimage", kText100);
    if (tag == "urlpanel") {
      d.urlpanelrelyname = Text(child, "relyname", kText100);
      d.urlpanelstatuspos = Pair(child, "statuspos", kPair32, kPair32);
    }
    // The page host's find bar.
    if (tag == "findback") {
      d.findbackname = Text(child, "statusimage", kText100);
      d.findbackcorner = Rect(child, "corner", {5, 5, 55, 20}, {5, 5, 55, 20});
    }
    if (tag == "findbtn") {
      d.findbtnname = Text(child, "statusimage", kText100);
      d.findbtncorner = Rect(child, "corner", kFrameFallback, kFrameFallback);
      d.findbtnstatuscount = Number(child, "statuscount", 3);
      ReadStateList(Attr(child, "statuslist"), d.findbtnstatuslist);
    }
    if (tag == "titlecaption") {
      TTitleCaption& c = d.titlecaption;
      c.name = Text(child, "name", kText100);
      c.relyleftname = Text(child, "relyleftname", kText100);
      ReadShowTwoSided(Attr(child, "relyleftshow"), c.relyleftshow);
      c.relyrightname = Text(child, "relyrightname", kText100);
      ReadShowTwoSided(Attr(child, "relyrightshow"), c.relyrightshow);
      c.pos = Rect(child, "pos", kRect0123, {10, 30, -20, 29});
    }
    if (tag == "adico") {
      d.adimage = Text(child, "statusimage", kText100);
      d.adrelyname = Text(child, "adrelyname", kText100);
      d.adstatuspos = Pair(child, "adstatuspos", kPair32, kPair32);
      Show(child, "show", d.adshow);
    }
    if (tag == "addfavoriteico") d.addfavoriteimage = Text(child, "statusimage", kText100);
    if (tag == "delfavoriteico") d.delfavoriteimage = Text(child, "statusimage", kText100);

    const std::string_view name = Name(child);
    if (name == "favbkpanel") {
      TBkPanel& p = d.favbkpanel;
      p.name = Text(child, "name", kText100);
      p.relyname = Text(child, "relyname", kText100);
      p.statusimage = Text(child, "statusimage", kText200);
      p.visible = Flag(child, "visible", false);
      p.statuscorner = Rect(child, "corner", kRect0123, kPanelFallback);
    }
    // Only favbtn reads a caption; every listed button is forced visible at 22 by 22.
    for (const auto& b : kButtons)
      if (name == b.name)
        ReadButton(child, d.*b.field, DistinctiveButton(b.field == &TDistinctive::favoritesbtn));
  });
}

void TSkinControl::LoadSkin() {
  const pugi::xml_node section = Section("skin");
  if (!section) return;
  ForEachChild(section, [&](const pugi::xml_node& child) {
    const std::string_view tag = Tag(child);
    // These are the settings TSkinFrm::DrawSelectSkin uses: the frame picture and its corner
    // slices, then the tick picture and its offset from the frame's corner.
    if (tag == "selectskin") {
      m_Skin.skinselectframename = Text(child, "statusimage", kText200);
      m_Skin.skinselectcorner = Rect(child, "corner", {5, 5, 40, 40}, {5, 5, 40, 40});
    }
    if (tag == "selectico") {
      m_Skin.skinselecticoname = Text(child, "statusimage", kText200);
      m_Skin.skinselecticopos = Pair(child, "statuspos", kPair32, kPair32);
    }
  });
}

void TSkinControl::LoadNetwork() {
  const pugi::xml_node section = Section("networkfavorites");
  if (!section) return;
  TNetworkFavorites& n = m_Network;
  ForEachChild(section, [&](const pugi::xml_node& child) {
    const std::string_view tag = Tag(child);
    // Online and offline share ReadIndicator; an element with any other tag is ignored.
    if (tag == "online")
      ReadIndicator(child, n.onlineframename, n.onlinerelyname, n.onlineshow, n.onlinepos);
    if (tag == "offline")
      ReadIndicator(child, n.offlineframename, n.offlinerelyname, n.offlineshow, n.offlinepos);
  });
}
