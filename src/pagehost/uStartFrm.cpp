/*
 * Builds the start page's form in code, lays it out to the host's page area and handles its clicks
 * and searches. The constructor makes the scroll box, the search box with its five kind buttons,
 * the search button, the logo and the edit, then the tiles, the skin pictures and the host font.
 * Fit shows the form, records the page size and calls SetRecommendPanelPos, which places every
 * control from the scroll box's size. The host form's messages drive fitting, showing, hiding and
 * skin reloads. m_iSelectBut holds the selected search kind between SelectKind and the search
 * button's click.
 */
#include "pagehost/uStartFrm.h"

#include <cstdio>

#include "link/uEndpoints.h"
#include "pagehost/uMainFrm.h"
#include "platform/rtl/Strings.h"
#include "platform/rtl/System.h"

namespace pagehost {

namespace {

// ---- the designed form ------------------------------------------------------------------------

constexpr int kTileWidth = 247, kTileHeight = 180;
constexpr int kTileCount = 8;
// Corner rectangles and text areas passed to each tile, in the tile's own coordinates; kTitleRect
// sits 5 pixels lower than kNoEntryTitleRect.
const vcl::TRect kTileCorners = vcl::Rect(15, 40, 80, 90);
const vcl::TRect kTitleRect = vcl::Rect(8, 10, 200, 30);
const vcl::TRect kNoEntryTitleRect = vcl::Rect(8, 5, 200, 25);
const vcl::TRect kSiteRect = vcl::Rect(9, 33, 238, 171);
const vcl::TRect kSearchBoxCorners = vcl::Rect(10, 3, 45, 25);
const vcl::TRect kSearchButtonCorners = vcl::Rect(10, 8, 70, 24);
constexpr char kSearchHint[] = "百度一下，你就知道";

// The search kinds: the button that selects one, the search button's caption and hint while it
// is selected, its logo, and where its query goes.
struct TSearchKind {
  int Kind;
  const char* Button;
  const char* Caption;
  const char* Hint;
  const char* Logo;
  TEndpoint Endpoint;
  const char* Path;
  const char* Suffix;
};

// Kinds are looked up by their Kind value, not by their index; there is no kind 3, and the order
// here is the left-to-right order of the kind buttons.
constexpr TSearchKind kSearchKinds[] = {
    {1, "百度", "百度一下", kSearchHint, "baidu.gif", TEndpoint::SearchBaidu, "/s?wd=", ""},
    {2, "Google", "Google搜索", "Google搜索", "google.gif", TEndpoint::SearchGoogle, "/search?q=", ""},
    {4, "视频", "百度一下", kSearchHint, "video.gif", TEndpoint::SearchVideo, "/v?word=", ""},
    {5, "图片", "百度一下", kSearchHint, "pic.gif", TEndpoint::SearchPicture, "/i?word=", ""},
    {6, "知道", "百度一下", kSearchHint, "zhidao.gif", TEndpoint::SearchQuestion, "/q?word=", "&tn=ikaslist&ct=17"},
};

// A linear search; null for any number not in the table, such as 3 or 0.
const TSearchKind* FindKind(int kind) {
  for (const TSearchKind& k : kSearchKinds)
    if (k.Kind == kind) return &k;
  return nullptr;
}

// The dispose callback of the tile list: the list owns each record and its tile, so removing an
// item or destroying the list frees both.
void DisposeRecommendPanel(void* item) {
  auto* panel = static_cast<PRecommendPanel>(item);
  delete panel->RecommendPanel;
  delete panel;
}

// A picture name of Start.ini stays inside the folder: no separators, no "." or "..".
bool SafePictureName(const std::string& name) {
  return !name.empty() && name.find_first_of("/\\") == std::string::npos && name != "." && name != "..";
}

// A file of folder, looked up exactly, then ignoring case; empty when there is none.
std::string FileIn(const std::string& folder, std::string_view name) {
  // The lookup's result is checked again for existence, so a name that matches nothing gives an
  // empty string.
  std::string path = rtl::FindFileIgnoringCase(folder, name);
  return !path.empty() && rtl::FileExists(path) ? path : std::string();
}

}  // namespace

std::string StartSearchURL(int kind, std::string_view endpoint, std::string_view text) {
  const TSearchKind* k = FindKind(kind);
  if (!k) return {};
  std::string url(endpoint);
  url += k->Path;
  static const char kHex[] = "0123456789ABCDEF";
  for (unsigned char b : rtl::Utf8ToGbk(text)) {
    url += '%';
    // The high nibble, then the low one: 0x2F becomes "%2F".
    url += kHex[b >> 4];
    url += kHex[b & 15];
  }
  // The suffix is added after the query, so kind 6 ends with its fixed extra parameters.
  url += k->Suffix;
  return url;
}

// ---- creation ---------------------------------------------------------------------------------

TStartFrm::TStartFrm(TMainFrm& host, IPagePlug& plug) : m_Host(host), m_Plug(plug) {
  SetName("StartFrm");
  SetCaption("起始页");
  SetColor(vcl::clWhite);
  // Design-time size; the constructor's body later resizes it to the page area.
  SetBounds(0, 0, 732, 467);

  ScrollBoxBack.SetName("ScrollBoxBack");
  ScrollBoxBack.SetColor(vcl::clWhite);
  ScrollBoxBack.SetBounds(0, 0, 732, 467);
  ScrollBoxBack.SetParent(this);
  // Controls are created at position 0,0; only their sizes matter here, since SetRecommendPanelPos
  // places them all.
  ScrollBoxBack.OnClick = [this](vcl::TObject*) { ScrollBoxBackClick(); };

  SreachPanel.SetName("SreachPanel");
  SreachPanel.SetBounds(0, 0, 473, 55);
  SreachPanel.SetAutoSize(true);
  SreachPanel.SetTileStyle(ttsCenter);
  SreachPanel.SetParentFont(false);
  SreachPanel.Font().SetName("仿宋");
  SreachPanel.Font().SetHeight(-12);
  SreachPanel.Font().SetStyle({vcl::fsBold});
  SreachPanel.Font().SetColor(vcl::clWhite);
  SreachPanel.SetParent(&ScrollBoxBack);
  // A click on the search box's background is a click on the page's background.
  SreachPanel.OnClick = [this](vcl::TObject*) { ScrollBoxBackClick(); };

  // One button per table entry, each bound to its own kind number for SelectKind.
  for (const TSearchKind& k : kSearchKinds) {
    TLumoURLButton& b = KindButton(k.Kind);
    b.SetName("SreachBut_" + std::to_string(k.Kind));
    b.SetBounds(0, 0, 62, 26);
    b.SetCaption(k.Button);
    b.SetAlignment(taCenter);
    b.SetParent(&ScrollBoxBack);
    b.OnClick = [this, kind = k.Kind](vcl::TObject*) { SelectKind(kind); };
  }

  SreachBut.SetName("SreachBut");
  SreachBut.SetBounds(0, 0, 80, 25);
  SreachBut.SetCaption("百度一下");
  SreachBut.SetHint("搜索");
  SreachBut.SetShowHint(true);
  SreachBut.SetAlignment(taCenter);
  SreachBut.Font().SetName("宋体");
  SreachBut.Font().SetHeight(-12);
  SreachBut.SetParent(&ScrollBoxBack);
  SreachBut.OnClick = [this](vcl::TObject*) { SreachButClick(); };

  SreachImagePanel.SetName("SreachImagePanel");
  SreachImagePanel.SetBounds(0, 0, 105, 35);
  SreachImagePanel.SetParent(&ScrollBoxBack);

  SreachEdit.SetName("SreachEdit");
  SreachEdit.SetBounds(0, 0, 228, 21);
  SreachEdit.SetParent(&ScrollBoxBack);
  SreachEdit.OnKeyUp = [this](vcl::TObject*, std::uint16_t& key, vcl::TShiftState) { SreachEditKeyUp(key); };

  SetMessageHandler(WM_FRM_BLOCKMOVE, [this](vcl::TMessage&) { MsgBlockMove(); });
  SetMessageHandler(WM_BR_MOVE, [this](vcl::TMessage&) { MsgMove(); });
  SetMessageHandler(WM_FRM_SHOW, [this](vcl::TMessage&) { MsgShowFrm(); });
  SetMessageHandler(WM_FRM_HIDE, [this](vcl::TMessage&) { MsgHideFrm(); });
  SetMessageHandler(WM_BR_RELOADSKIN, [this](vcl::TMessage&) { MsgReloadSkin(); });

  // FormCreate: hidden inside the tab's plug, at the page area's size.
  m_Plug.Add(NativeWidget());
  m_Plug.SetVisible(NativeWidget(), false);
  pagehost::TPageAreaValues area = m_Host.Area();
  SetBounds(0, 0, area.m_iW, area.m_iH);
  // The list must exist before CreateRecommendPanel adds tiles to it and before TileCount is read.
  m_RecommendPanelList = std::make_unique<TDoubleList>(DisposeRecommendPanel);
  m_RecommendPanelList->SetName("RecommendPanelList");
  CreateRecommendPanel();
  InitBack();
  // The host's font (User.ini) on the kind buttons, the search button and the edit, also when
  // the search box's pictures are missing.
  for (const TSearchKind& k : kSearchKinds) {
    KindButton(k.Kind).SetParentFont(false);
    ApplyHostFont(KindButton(k.Kind).Font());
  }
  SreachBut.SetParentFont(false);
  ApplyHostFont(SreachBut.Font());
  ApplyHostFont(SreachEdit.Font());
  // Kind 1 is the initial selection, matching the pressed state InitBack gives SreachBut_1.
  m_iSelectBut = 1;
}

TStartFrm::~TStartFrm() {
  // The tiles first, while the scroll box they sit on is still there.
  m_RecommendPanelList.reset();
  // Removed from the plug last, after the tiles are gone.
  m_Plug.Remove(NativeWidget());
}

// Any number other than 2, 4, 5 and 6 falls through to SreachBut_1.
TLumoURLButton& TStartFrm::KindButton(int kind) {
  switch (kind) {
    case 2: return SreachBut_2;
    case 4: return SreachBut_4;
    case 5: return SreachBut_5;
    case 6: return SreachBut_6;
    default: return SreachBut_1;
  }
}

void TStartFrm::ApplyHostFont(vcl::TFont& font) const {
  font.SetName(m_Host.m_FontName);
  font.SetSize(m_Host.m_FontSize);
}

std::string TStartFrm::SearchFile(std::string_view name) const {
  return FileIn(rtl::PathJoin(m_Host.ProgramFolder(), "Sreach"), name);
}

void TStartFrm::AddRecommendPanel(PRecommendPanel panel) { m_RecommendPanelList->Add(panel); }

TLumoSquaredPanel* TStartFrm::Tile(int index) const {
  // Out-of-range indexes give null, so layout loops can ask for more tiles than exist.
  if (index < 0 || index >= TileCount()) return nullptr;
  return static_cast<PRecommendPanel>(m_RecommendPanelList->GetItem(index))->RecommendPanel;
}

void TStartFrm::CreateRecommendPanel() {
  const std::string skin = m_Host.SkinFolder();
  const std::string normal = FileIn(skin, "squared_normal.png"), hot = FileIn(skin, "squared_hot.png");
  // Both background pictures are needed; without either, the list stays empty and the page shows
  // only the search box.
  if (normal.empty() || hot.empty()) return;  // no tile at all
  const std::string start = rtl::PathJoin(m_Host.ProgramFolder(), "Start");
  for (int i = 1; i <= kTileCount; ++i) {
    auto tile = std::make_unique<TLumoSquaredPanel>();
    tile->SetName("RecommendPanel" + std::to_string(i));
    tile->SetBounds(0, 0, kTileWidth, kTileHeight);
    // Tag holds the tile number 1..8; RecommendPanelOnClick uses it to look up the start-page
    // entry when the tile is clicked.
    tile->Tag = i;
    tile->OnClick = [this](vcl::TObject* sender) { RecommendPanelOnClick(sender); };
    tile->SetNormalPic(normal);
    tile->SetHotPic(hot);
    tile->SetNormalRect(kTileCorners);
    tile->SetHotRect(kTileCorners);
    if (PStartRecord entry = m_Host.FindStart(i)) {
      tile->SetTitleCaption(entry->Title);
      tile->SetTitleRect(kTitleRect);
      tile->SetHint(entry->Title);
      tile->SetShowHint(true);
      // A name that would leave the folder loads no picture.
      if (SafePictureName(entry->PicName)) {
        std::string found = FileIn(start, entry->PicName);
        // When no file matches, the joined path is still set, so the tile asks for the name
        // exactly as written.
        tile->SetURLPic(found.empty() ? rtl::PathJoin(start, entry->PicName) : found);
      }
    } else {
      tile->SetTitleRect(kNoEntryTitleRect);
      std::string found = FileIn(start, "Default.jpg");
      tile->SetURLPic(found.empty() ? rtl::PathJoin(start, "Default.jpg") : found);
    }
    tile->SetURLRect(kSiteRect);
    tile->SetParentFont(false);
    ApplyHostFont(tile->Font());
    tile->SetDivisionImg(true);
    tile->SetParent(&ScrollBoxBack);
    auto panel = std::make_unique<TRecommendPanel>();
    panel->iID = i;
    // The tile and then the record leave their unique_ptrs only when handed to the list, whose
    // dispose callback deletes them.
    panel->RecommendPanel = tile.release();
    AddRecommendPanel(panel.release());
  }
}

void TStartFrm::InitBack() {
  // Each picture is optional: a missing file leaves that control without a skin.
  if (std::string back = SearchFile("back.png"); !back.empty()) {
    SreachPanel.SetMainImg(back);
    SreachPanel.SetTileRect(kSearchBoxCorners);
    SreachPanel.SetDivisionImg(true);
  }
  if (std::string tab = SearchFile("tab.png"); !tab.empty()) {
    IGPBitmap strip = gp::TGPBitmap::FromFile(tab);
    for (const TSearchKind& k : kSearchKinds) {
      TLumoURLButton& b = KindButton(k.Kind);
      // One bitmap handle is given to all five kind buttons.
      b.ImgMain = strip;
      b.DivisionType = 1;  // stacked: read by the cut, so set before the cell numbers
      b.DivisionCount = 2;
      b.DivisionImg = true;
      // Cell 0 when up, cell 1 when pressed.
      b.SetDivisionUp(0);
      b.SetDivisionDown(1);
    }
    // Kind 1 starts pressed, as m_iSelectBut starts at 1.
    SreachBut_1.SetState(bsURLDown);
  }
  if (std::string button = SearchFile("tab_but.png"); !button.empty()) {
    if (IGPBitmap strip = gp::TGPBitmap::FromFile(button)) {
      SreachBut.ImgMain = strip;
      // With two cells cut side by side (DivisionType 0), the button takes the strip's full
      // height.
      SreachBut.SetHeight(strip->GetHeight());  // one cell high
      SreachBut.DivisionCount = 2;
      SreachBut.DivisionType = 0;
      SreachBut.SetDivisionImg(true);
      SreachBut.SetDivisionRect(kSearchButtonCorners);
      SreachBut.SetDivisionUp(0);
      // The hover state uses the same cell as the up state; only pressing shows cell 1.
      SreachBut.SetDivisionHot(0);
      SreachBut.SetDivisionDown(1);
    }
  }
  if (std::string logo = SearchFile("baidu.gif"); !logo.empty()) SreachImagePanel.SetImgString(logo);
}

// ---- showing and fitting -------------------------------------------------------------------

bool TStartFrm::FrameShowing() const { return m_Plug.IsVisible(const_cast<TStartFrm*>(this)->NativeWidget()); }

void TStartFrm::ShowFrame() {
  m_Plug.SetVisible(NativeWidget(), true);
  // Both the plug's child and the form itself are made visible; HideFrame undoes both.
  if (!Visible()) SetVisible(true);
}

void TStartFrm::HideFrame() {
  m_Plug.SetVisible(NativeWidget(), false);
  if (Visible()) SetVisible(false);
}

void TStartFrm::Fit() {
  pagehost::TPageAreaValues area = m_Host.Area();
  SetBounds(0, 0, area.m_iW, area.m_iH);
  // Fit also shows the form, so a fit from a message always leaves the page visible.
  ShowFrame();
  m_iW = area.m_iW;
  // Recorded so MsgMove can skip a refit when the area has not changed size.
  m_iH = area.m_iH;
  ScrollBoxBack.SetBounds(0, 0, m_iW, m_iH);
  SetRecommendPanelPos();
}

void TStartFrm::SetRecommendPanelPos() {
  const int W = ScrollBoxBack.Width(), H = ScrollBoxBack.Height();
  const int count = TileCount();
  // Two rows of n tiles; with 8 tiles n is 4.
  const int n = count / 2;
  const int b = n * kTileWidth + (n - 1) * 30 + 20;  // row width
  constexpr int kBlockHeight = 490;
  // Worked example: with 8 tiles b = 4*247 + 3*30 + 20 = 1098; on a 1200 by 600 box c = 51 and d =
  // 55. A box narrower or shorter than the block gives 0, and the scroll box scrolls instead.
  const int c = b < W ? (W - b) / 2 : 0;
  const int d = kBlockHeight < H ? (H - kBlockHeight) / 2 : 0;
  for (int r = 0; r < 2; ++r)
    for (int k = 0; k < n; ++k)
      if (TLumoSquaredPanel* tile = Tile(r * n + k)) tile->SetBounds(k * 277 + 10 + c, r * 210 + 100 + d, kTileWidth, kTileHeight);
  // Centred over the row also when it is wider than the row (a page without tiles).
  const int e = (b - SreachPanel.Width()) / 2;
  // The box's bottom edge lands 85 pixels below the block's top, just above the first tile row at
  // 100.
  const int boxLeft = c + e + 10, boxTop = d + 85 - SreachPanel.Height();
  SreachPanel.SetBounds(boxLeft, boxTop, SreachPanel.Width(), SreachPanel.Height());
  int left = boxLeft + 20;
  for (const TSearchKind& k : kSearchKinds) {
    TLumoURLButton& button = KindButton(k.Kind);
    // The kind buttons sit on the box's top edge, overlapping it by 4 pixels, each one pixel right
    // of the last.
    button.SetBounds(left, boxTop - button.Height() + 4, button.Width(), button.Height());
    left += button.Width() + 1;
  }
  const int boxH = SreachPanel.Height();
  // The search button is right-aligned 20 pixels inside the box, the edit 10 pixels left of it;
  // both are centred vertically in the box.
  const int butLeft = boxLeft + SreachPanel.Width() - SreachBut.Width() - 20;
  SreachBut.SetBounds(butLeft, boxTop + (boxH - SreachBut.Height()) / 2, SreachBut.Width(), SreachBut.Height());
  SreachEdit.SetBounds(butLeft - SreachEdit.Width() - 10, boxTop + (boxH - SreachEdit.Height()) / 2, SreachEdit.Width(),
                       SreachEdit.Height());
  SreachImagePanel.SetBounds(boxLeft + 10, boxTop + (boxH - SreachImagePanel.Height()) / 2, SreachImagePanel.Width(),
                             SreachImagePanel.Height());
}

void TStartFrm::MsgBlockMove() { Fit(); }

void TStartFrm::MsgMove() {
  pagehost::TPageAreaValues area = m_Host.Area();
  // Refits only on a size change; MsgBlockMove refits always.
  if (area.m_iW != m_iW || area.m_iH != m_iH) Fit();
}

void TStartFrm::MsgShowFrm() {
  if (!FrameShowing()) ShowFrame();
  // Called after showing, so a size change that came while the page was hidden is applied now.
  MsgMove();
}

void TStartFrm::MsgHideFrm() {
  if (FrameShowing()) HideFrame();
}

void TStartFrm::MsgReloadSkin() {
  // Tiles are never created here, so a page that began without them keeps none even when the new
  // skin has the pictures.
  if (TileCount() == 0) return;  // a page without tiles stays so
  const std::string skin = m_Host.SkinFolder();
  const std::string normal = FileIn(skin, "squared_normal.png"), hot = FileIn(skin, "squared_hot.png");
  // Either picture missing leaves every tile with its old skin.
  if (normal.empty() || hot.empty()) return;
  for (int i = 0; i < TileCount(); ++i) {
    TLumoSquaredPanel* tile = Tile(i);
    tile->SetNormalPic(normal);
    tile->SetHotPic(hot);
    // Turning the cut off and on again makes the tile reload its pictures.
    tile->SetDivisionImg(false);
    tile->SetDivisionImg(true);  // loads again
    tile->Invalidate();
  }
}

// ---- search ---------------------------------------------------------------------------------

std::string TStartFrm::getSelectURL(const std::string& text) const {
  // Unknown selections give an empty URL, which SreachButClick treats as nothing to do.
  const TSearchKind* k = FindKind(m_iSelectBut);
  if (!k) return {};
  return StartSearchURL(k->Kind, m_Host.Endpoint(k->Endpoint), text);
}

// True only when the host has a usable link and this frame's tab is the hot tab.
bool TStartFrm::LinkUsableAndHot() const { return m_Host.UsableLink() && m_Host.m_HotTabID == m_TabID; }

void TStartFrm::SelectKind(int kind) {
  const TSearchKind* k = FindKind(kind);
  // An unknown kind changes nothing, not even the buttons.
  if (!k) return;
  // Exactly one kind button ends up pressed.
  for (const TSearchKind& other : kSearchKinds) KindButton(other.Kind).SetState(other.Kind == kind ? bsURLDown : bsURLUp);
  SreachBut.SetCaption(k->Caption);
  SreachBut.SetHint(k->Hint);
  // A missing logo file leaves the logo empty.
  const std::string logo = SearchFile(k->Logo);
  SreachImagePanel.SetImgString(logo.empty() ? rtl::PathJoin(rtl::PathJoin(m_Host.ProgramFolder(), "Sreach"), k->Logo)
                                             : logo);
  // Stored last, so the next search uses the new kind.
  m_iSelectBut = kind;
}

void TStartFrm::SreachButClick() {
  // The text as typed: not trimmed, and it stays in the edit.
  std::string url = getSelectURL(SreachEdit.Text());
  // An empty edit still yields a URL with an empty query; only an unknown kind gives an empty URL.
  if (url.empty() || !LinkUsableAndHot()) return;
  m_Host.UsableLink()->IPC_NewURL(url);
}

void TStartFrm::SreachEditKeyUp(std::uint16_t& Key) {
  // Only Enter triggers the search, on the key's release.
  if (Key == vcl::VK_RETURN) SreachButClick();
}

// ---- tiles and background ------------------------------------------------------------------

void TStartFrm::RecommendPanelOnClick(vcl::TObject* Sender) {
  auto* tile = dynamic_cast<TLumoSquaredPanel*>(Sender);
  if (!tile) return;
  // The entry is looked up now by the tile's Tag, not the one read when the tile was made.
  PStartRecord entry = m_Host.FindStart(int32_t(tile->Tag));
  // A tile without an entry, or whose entry has no address, does nothing.
  if (!entry || rtl::Trim(entry->URL).empty()) return;
  // The address is sent as written; trimming was only for the emptiness check.
  const std::string url = entry->URL;
  auto block = std::make_unique<TOpenURLBlock>();
  block->TabID = m_TabID;
  FillURLField(block->URL, pagehost::IPC_TEXT_FIELD_UNITS, url);
  block->BrHandle = 0;
  // The host form gets the block for this tab whether or not it is hot; only the shell's
  // notification below requires the hot tab.
  m_Host.PostOpenURLBlock(WM_BR_OPENURL, std::move(block));
  if (LinkUsableAndHot()) m_Host.UsableLink()->IPC_StartNewURL(m_TabID, url);
}

void TStartFrm::ScrollBoxBackClick() {
  // Clicks on the background and on the search box do nothing unless this tab is hot.
  if (LinkUsableAndHot()) m_Host.UsableLink()->IPC_MostTop();
}

}  // namespace pagehost
