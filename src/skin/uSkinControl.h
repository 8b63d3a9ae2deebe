// The skin object: reads the active skin's Skin.xml into fixed records that every skinned
// window copies its pictures, cells, corners, sizes and anchors from.
//
// Loading is silent: a missing or broken file, or an error inside a loader, leaves the records
// as they were (the loaders that ran before the error keep what they wrote). A reload writes
// into the same records without clearing them first, so whatever the new file does not say
// keeps the previous skin's value.
#pragma once

#include <pugixml.hpp>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "skin/uSkinRecords.h"

// Which section loaders a program runs. The page host reads only the part of the skin its
// find bar and page frame use.
enum TSkinLoadSet : uint8_t {
  lsShell = 0,     // all fourteen loaders (the shell and the updater)
  lsPageHost = 1,  // without the menu bar, the skin chooser and the online indicator
};

// The skin every installation ships; it stands in for a skin that cannot be used.
inline constexpr char kDefaultSkinName[] = "Default";

class TSkinControl {
 public:
  explicit TSkinControl(TSkinLoadSet loadSet = lsShell);
  ~TSkinControl();
  TSkinControl(const TSkinControl&) = delete;
  TSkinControl& operator=(const TSkinControl&) = delete;

  // ---- records (read directly by the windows) ----
  TInitWindows m_initwindow;
  TBackPanel m_BackPanel;
  THeader m_Header;
  TToolBar m_Toolbar;
  TMenuBar m_Menubar;
  TCollectionBar m_Collectionbar;
  TTab m_Tabbar;
  TAddress m_Address;
  TNormal m_Normal;
  TDistinctive m_Distinctive;
  TSkin m_Skin;
  TNetworkFavorites m_Network;
  // The last parsed file (UTF-8 whatever the file's encoding); empty after a failed parse.
  // The skinned popup menus read their colour and item corner from it.
  std::unique_ptr<pugi::xml_document> m_SkinXml;

  // ---- where the skin lives ----
  // The skin folder's name under "Skin/" beside the programs (User.ini [SKIN] PATH);
  // "Default" until set.
  void SetSkinPath(std::string_view name);
  const std::string& SkinPath() const { return m_skinPath; }
  // Reads the skin from this folder instead of program folder + "Skin/" + SkinPath() (tests,
  // tools); an empty text goes back to the program folder.
  void SetSkinFolder(std::string_view folder);
  // The skin folder as found (each step exactly, then ignoring letter case); empty when the
  // folder does not exist.
  std::string SkinFolder() const;
  // The full path of a picture the skin names, or empty when the file does not exist, the name
  // is empty, or the name would leave the skin folder ("/", "\" or a name of "." or "..").
  std::string PicturePath(std::string_view picture) const;
  bool PictureExists(std::string_view picture) const { return !PicturePath(picture).empty(); }

  // ---- loading ----
  // Loads SkinFolder()/Skin.xml into the records; silent on every failure. False when the
  // folder or its Skin.xml is missing or the file is not well-formed (nothing was loaded).
  bool LoadSkinXml();

  // Whether the last parsed file holds any section this program's loaders read (a well-formed
  // "<Skin></Skin>" holds none: it would give windows without a single control).
  bool HasSections() const;

  enum class TSkinUse { Named, Default, None };
  // Start-up's load: a skin that cannot be used (LoadSkinXml false, or no section: HasSections
  // false) is replaced by "Default"
  // from the same folder of skins for this run, with one stderr line from who; the setting
  // that named it is left alone. None: "Default" could not be loaded either.
  TSkinUse LoadSkinOrDefault(std::string_view who);

  // The section loaders, in the order LoadSkinXml runs them. Each assumes m_SkinXml holds the
  // parsed file and may raise skinxml::ESkinLoadError; call them through LoadSkinXml.
  void LoadWindows();
  void LoadBackPanel();
  void LoadHeader();
  void LoadToolbar();
  void LoadURLFrame();
  void LoadSearchFrame();
  void LoadMenuBtn();
  void LoadCollectionbar();
  void LoadTabbar();
  void LoadNormal();
  void LoadAddress();
  void LoadDistinctive();
  void LoadSkin();
  void LoadNetwork();

  using TSectionLoader = void (TSkinControl::*)();
  // The loaders of a load set, in their order.
  static std::vector<TSectionLoader> Loaders(TSkinLoadSet loadSet);

 private:
  // The first child of the root element whose tag is name; null when none.
  pugi::xml_node Section(const char* name) const;

  TSkinLoadSet m_loadSet;
  std::string m_skinPath = "Default";
  std::string m_folderOverride;
};

// The skin name User.ini [SKIN] PATH gives, or "Default" when it is empty or would leave the
// folder of skins ("/" or "\\" in it, or "." or "..").
std::string SafeSkinName(std::string_view name);

// The process's one skin object; null until the main window creates it.
// The full path of a picture file of folder, found ignoring case; empty under the same rules as
// TSkinControl::PicturePath (missing file, empty name, a name that would leave the folder).
std::string SkinPicturePath(const std::string& folder, std::string_view picture);

extern std::unique_ptr<TSkinControl> g_SkinControl;
