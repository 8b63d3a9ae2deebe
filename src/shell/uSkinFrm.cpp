/*
 * Builds the skin chooser dialog, lists the skin folders, paints their previews into one
 * off-screen bitmap and records the choice. The constructor lays out the controls, then
 * DrawSkinBox fills m_SkinList through GetSkinCount and draws each preview, storing where it went
 * in SkinRect. A mouse-up hands the point to DrawSelectSkin, which hit-tests those rectangles,
 * redraws the frames and sets m_CurrSkinID. UseButClick then saves that record's name to User.ini
 * and posts WM_MSG_SETSKIN.
 */
#include "shell/uSkinFrm.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <vector>

#include "platform/gdiplus/GPGraphics.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/Strings.h"
#include "platform/rtl/System.h"
#include "platform/rtl/Trace.h"
#include "shell/uMainFrm.h"
#include "shell/uShellConfig.h"
#include "shell/uShellMessage.h"
#include "skin/uSkinControl.h"

namespace fs = std::filesystem;

namespace {

// Listed first when it is a real folder, and excluded from the sorted scan so it appears only
// once.
constexpr char kDefaultSkinListed[] = "默认";
constexpr vcl::TColor kPanelBorderColor = 0xD8CEC6;

void DisposeSkinRecord(void* p) { delete static_cast<PSkinRecord>(p); }

// A folder name that User.ini can hold and the loader can find again: UTF-8 with a GBK form.
bool ListableName(const std::string& name) {
  if (name.empty() || name[0] == '.') return false;
  // The name must come back unchanged after converting UTF-8 to GBK and back; a name with
  // characters GBK cannot hold changes and is skipped, as are names starting with a dot.
  return rtl::GbkToUtf8(rtl::Utf8ToGbk(name)) == name;
}

// A real folder: not a link to one.
bool RealFolder(const fs::path& p) {
  std::error_code ec;
  // symlink_status does not follow links, so a link to a folder reports a symlink and fails; an
  // error leaves a non-directory type and also fails.
  return fs::symlink_status(p, ec).type() == fs::file_type::directory;
}

IGPBitmap LoadPicture(const std::string& path) {
  if (path.empty() || !rtl::FileExists(path)) return nullptr;
  return gp::TGPBitmap::FromFile(path);
}

}  // namespace

void TSkinImage::Paint() {
  if (Picture) Canvas()->Draw(0, 0, *Picture);
}

TSkinFrm::TSkinFrm(const std::string& programFolder, vcl::HWND mainWindow)
    : TShellDialog(661, 498, "换肤界面", TDialogCells::NormalButton, /*keepAbove=*/false),
      m_ProgramFolder(programFolder),
      m_MainWindow(mainWindow),
      m_SkinList(&DisposeSkinRecord) {
  CentreOnScreen();
  SetName("SkinFrm");
  m_SkinList.SetName("m_SkinList");
  CaptionLabel.SetBounds(38, 11, 240, 17);
  CaptionLabel.SetCaption(SHELL_CAPTION);
  Image2.SetParent(this);
  Image2.SetBounds(7, 6, 24, 24);
  Image2.SetPicture(ResPicture("logo"));
  RzLabel1.SetParent(this);
  RzLabel1.SetBounds(248, 40, 240, 19);
  RzLabel1.SetCaption("请选择您所喜欢的皮肤");
  RzPanel1.SetParent(this);
  RzPanel1.SetBounds(7, 62, 646, 385);
  RzPanel1.SetColor(kPanelBorderColor);  // the flat border round the scroll box
  SkinScrollBox.SetParent(&RzPanel1);
  SkinScrollBox.SetBounds(1, 1, 644, 383);
  SkinScrollBox.SetColor(vcl::clWhite);
  UseBut.SetParent(this);
  UseBut.SetBounds(483, 462, 76, 20);
  UseBut.SetCaption("使 用");
  UseBut.SetHint("使用所选择的皮肤");
  OkBut.SetParent(this);
  OkBut.SetBounds(578, 462, 70, 20);
  OkBut.SetCaption("关 闭");
  OkBut.SetHint("关闭皮肤选择界面");
  UseBut.OnClick = [this](vcl::TObject*) { UseButClick(); };
  OkBut.OnClick = [this](vcl::TObject*) { OkButClick(); };
  CloseBut.OnClick = [this](vcl::TObject*) { CloseButClick(); };
  OnShow = [this](vcl::TObject*) { ApplyDialogSkin(); };
  AddPushButton(UseBut, true);
  AddPushButton(OkBut, false);
  InitDialog();
  vcl::TFont& title = RzLabel1.Font();
  title.SetName("宋体");
  title.SetHeight(-15);
  title.SetStyle(vcl::TFontStyles{vcl::fsBold});

  m_SkinImageOwner = std::make_unique<TSkinImage>();
  m_SkinImage = m_SkinImageOwner.get();
  m_SkinImage->SetParent(&SkinScrollBox);
  m_SkinImage->OnMouseUp = [this](vcl::TObject*, vcl::TMouseButton, vcl::TShiftState, int x, int y) {
    SkinImageMouseUp(x, y);
  };
  m_CurrSkinID = -1;
  // The list is built and drawn here, in the constructor; no selection exists until the first
  // click, since m_CurrSkinID starts at -1.
  DrawSkinBox();
}

TSkinFrm::~TSkinFrm() {
  m_SkinImageOwner.reset();
  m_SkinList.Clear();
}

// ---- listing ------------------------------------------------------------------------------------

int TSkinFrm::GetSkinCount(TDoubleList& tSkinList) {
  const std::string base = rtl::PathJoin(m_ProgramFolder, "Skin");
  // Appends and never clears, so the count returned covers everything in tSkinList, including
  // records it already held.
  auto add = [&](const std::string& name) {
    auto rec = std::make_unique<TSkinRecord>();
    rec->sPath = rtl::PathJoin(base, name);
    rec->sName = name;
    tSkinList.Add(rec.release());
  };
  if (RealFolder(fs::path(base) / kDefaultSkinListed)) add(kDefaultSkinListed);
  std::vector<std::string> names;
  std::error_code ec;
  for (fs::directory_iterator it(base, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name == kDefaultSkinListed || !ListableName(name) || !RealFolder(it->path())) continue;
    names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  // std::string ordering compares the UTF-8 bytes; unique then drops repeated neighbours.
  names.erase(std::unique(names.begin(), names.end()), names.end());
  for (const std::string& name : names) add(name);
  return tSkinList.Count();
}

// ---- drawing ------------------------------------------------------------------------------------

void TSkinFrm::DrawSkinBox() {
  const int n = GetSkinCount(m_SkinList);
  // Two tiles per row, rounded up: 5 skins give 3 rows, or 540 pixels; 0 skins give a bitmap 0
  // pixels high.
  const int height = (n + 1) / 2 * kSkinTileHeight;
  // With the 383-pixel scroll box set above, more than four skins make the bitmap taller than the
  // box and switch DrawSkin to the narrower column spacing.
  m_bScroll = SkinScrollBox.Height() < height;
  m_SkinBmp = std::make_unique<vcl::TBitmap>(SkinScrollBox.Width(), height);
  vcl::TCanvas& c = m_SkinBmp->Canvas();
  c.Brush().Color = vcl::clWhite;
  c.Brush().Style = vcl::bsSolid;
  c.FillRect(vcl::TRect{0, 0, m_SkinBmp->Width(), height});
  for (int i = 0; i < n; ++i) DrawSkin(Skin(i), i / 2 + 1, i % 2);
  m_SkinImage->Picture = m_SkinBmp.get();
  m_SkinImage->SetBounds(0, 0, m_SkinBmp->Width(), height);
  m_SkinImage->Invalidate();
}

void TSkinFrm::DrawSkin(PSkinRecord pSkin, int iRow, int iCol) {
  // Row 1 starts at 20 (180 - 160) and row 2 at 200; the columns start at 8 and 316 when
  // scrolling, otherwise at 15 and 330.
  const int top = iRow * kSkinTileHeight - 160;
  const int left = m_bScroll ? iCol * 308 + 8 : iCol * 315 + 15;
  pSkin->SkinRect = vcl::TRect{left, top, left + kSkinPreviewWidth, top + kSkinPreviewHeight};
  DrawPreview(*pSkin, true);
}

void TSkinFrm::DrawPreview(const TSkinRecord& skin, bool withName) {
  // A skin without a loadable preview shows neither picture nor name.
  IGPBitmap preview = LoadPicture(rtl::PathJoin(skin.sPath, "preview.png"));
  if (!preview) return;
  vcl::TCanvas& c = m_SkinBmp->Canvas();
  const vcl::TRect& r = skin.SkinRect;
  {
    // The block ends the GDI+ graphics on the canvas handle before the canvas draws the name.
    gp::TGPGraphics g(c.Handle());
    g.DrawImage(*preview, gp::TGPRectF(float(r.Left), float(r.Top), float(kSkinPreviewWidth), float(kSkinPreviewHeight)));
  }
  if (!withName || rtl::Trim(skin.sName).empty()) return;
  c.Font().SetName(g_FontName);
  c.Font().SetSize(g_FontSize);
  c.Font().SetStyle(vcl::TFontStyles{vcl::fsBold});
  c.Font().SetColor(vcl::clBlack);
  c.Brush().Style = vcl::bsClear;
  const int w = c.TextWidth(skin.sName);
  // The name is centred under the 140-high picture. A 60-pixel-wide name on a preview at Left 15
  // starts at 15 + 120 = 135, and 145 pixels below the preview's top.
  c.TextOut(r.Left + (kSkinPreviewWidth - w) / 2, r.Top + 145, skin.sName);
}

std::string TSkinFrm::SelectPicture(const TSkinRecord& skin, const std::string& name) const {
  // Names that hold a separator or equal . or .. are refused, so the lookup stays directly inside
  // the skin's folder or goes through the active skin.
  if (name.empty() || name.find_first_of("/\\") != std::string::npos || name == "." || name == "..") return {};
  const std::string own = rtl::PathJoin(skin.sPath, name);
  if (rtl::FileExists(own)) return own;
  return g_SkinControl ? g_SkinControl->PicturePath(name) : std::string();
}

void TSkinFrm::DrawSelectSkin(int x, int y) {
  // 1.-2.
  PSkinRecord prev = m_CurrSkinID >= 0 && m_CurrSkinID < m_SkinList.Count() ? Skin(m_CurrSkinID) : nullptr;
  int index = -1;
  for (int i = 0; i < m_SkinList.Count() && index < 0; ++i)
    if (IsInRect(x, y, Skin(i)->SkinRect)) index = i;
  // A click outside every preview, or on the one already selected, changes nothing and repaints
  // nothing.
  if (index < 0 || index == m_CurrSkinID) return;
  PSkinRecord next = Skin(index);
  vcl::TCanvas& c = m_SkinBmp->Canvas();
  // 3. The old frame goes; its preview and name are drawn again.
  if (prev) {
    const vcl::TRect& p = prev->SkinRect;
    c.Brush().Color = vcl::clWhite;
    c.Brush().Style = vcl::bsSolid;
    // This is exactly the frame's outer box. With L = Left - 3 and T = Top - 5, the frame spans L
    // - 2 to R + 2 = Left + 305 and T - 2 to B + 2 = Top + 147, so none of the old frame is left.
    c.FillRect(vcl::TRect{p.Left - 5, p.Top - 7, p.Left + 305, p.Top + 147});
    DrawPreview(*prev, true);
  }
  // 4.-6. The frame: the skin's own picture, else the active skin's, else a plain line.
  const int L = next->SkinRect.Left - 3, T = next->SkinRect.Top - 5, R = L + 306, B = T + 150;
  const TSkin* chooser = g_SkinControl ? &g_SkinControl->m_Skin : nullptr;
  IGPBitmap frame = chooser ? LoadPicture(SelectPicture(*next, chooser->skinselectframename)) : nullptr;
  if (frame) {
    const int W = int(frame->GetWidth()), H = int(frame->GetHeight());
    // The corner's Left and Right are source x positions clamped into the picture, with cR never
    // left of cL, so none of the three slices below can run backwards.
    const int cL = std::clamp(chooser->skinselectcorner.Left, 0, W), cR = std::clamp(chooser->skinselectcorner.Right, cL, W);
    gp::TGPGraphics g(c.Handle());
    auto part = [&](int sx0, int sx1, int dx0, int dy0, int dx1, int dy1) {
      if (sx1 <= sx0 || dx1 <= dx0) return;
      g.DrawImage(*frame, gp::TGPRectF(float(dx0), float(dy0), float(dx1 - dx0), float(dy1 - dy0)),
                  gp::TGPRectF(float(sx0), 0.f, float(sx1 - sx0), float(H)));
    };
    // Example with a 45-wide picture and corners 5 and 40: source 0 to 5 stretches over L - 2 to L
    // + 5, source 40 to 45 over R - 5 to R + 2, and the middle 35 pixels fill L + 5 to R - 5; each
    // slice uses the full picture height.
    part(0, cL, L - 2, T - 2, L + cL, B + 2);
    part(cR, W, R - (W - cR), T - 2, R + 2, B + 2);
    part(cL, cR, L + cL, T - 2, R - (W - cR), B + 2);
  } else {
    c.Brush().Color = kSkinFrameColor;
    c.Brush().Style = vcl::bsSolid;
    c.FillRect(vcl::TRect{L - 2, T - 2, R + 2, T});
    c.FillRect(vcl::TRect{L - 2, B, R + 2, B + 2});
    c.FillRect(vcl::TRect{L - 2, T, L, B});
    c.FillRect(vcl::TRect{R, T, R + 2, B});
  }
  m_CurrSkinID = index;
  // 7. The tick.
  if (chooser)
    if (IGPBitmap icon = LoadPicture(SelectPicture(*next, chooser->skinselecticoname))) {
      gp::TGPGraphics g(c.Handle());
      // The tick sits at the frame's corner (L, T) plus the active skin's icon offset, drawn at
      // the picture's own size.
      g.DrawImage(*icon, float(L + chooser->skinselecticopos.X), float(T + chooser->skinselecticopos.Y));
    }
  m_SkinImage->Invalidate();
}

// ---- use ------------------------------------------------------------------------------------------

void TSkinFrm::UseButClick() {
  if (m_CurrSkinID < 0 || m_CurrSkinID >= m_SkinList.Count()) return;
  const std::string name = Skin(m_CurrSkinID)->sName;
  rtl::TIniFile ini(rtl::PathJoin(m_ProgramFolder, "User.ini"));
  if (!ini.WriteString("SKIN", "PATH", name)) {
    // Nothing is posted: the main window would reload the skin it already shows.
    if (OnMessage)
      OnMessage(kSkinSaveFailedText);
    else
      ShowShellMessage(SHELL_CAPTION, kSkinSaveFailedText);
    return;
  }
  rtl::Trace("skin-chosen", 0, name);
  // Posted rather than sent, and only when a main window was given; the dialog closes whether or
  // not anything was posted.
  if (m_MainWindow) vcl::PostMessage(m_MainWindow, WM_MSG_SETSKIN);
  Close();
}
