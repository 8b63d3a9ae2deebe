// TLumoAddressPanel: the rows of the address suggestion window. A fixed number of equal rows,
// alternately tinted, each with a 16-pixel favicon, the page title and, below it in a smaller
// font, the address; the selected row is highlighted and carries a close button at its right
// end. A click on the selected row and on its close button are reported by two events; the
// owner selects the row under the mouse first.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "controls/GDIPlusUse.h"
#include "controls/PictureCache.h"
#include "core/uList.h"
#include "platform/vcl/Controls.h"
#include "platform/vcl/Graphics.h"

// One row; allocated zeroed and owned by the panel.
struct TLineItem {
  vcl::TRect rRect;
  bool bLightcolor = false;  // odd rows; the others are tinted with Lightcolor
  bool bSelected = false;
  bool bCloseShow = false;  // always false
  char16_t sTitle[4096] = {};
  char16_t sURL[4096] = {};
  // The row's cached favicon, the whole path in UTF-8; empty when there is none.
  std::string sIco;
};
using PLineItem = TLineItem*;

using TClickItem = std::function<void(vcl::TObject* Sender, int iID, const std::string& sTitle, const std::string& sURL)>;
using TClickClose = TClickItem;
enum TCloseButtonState { bsCloseUp, bsCloseHot, bsCloseDown };

// Width in pixels of a text in the font it is drawn with.
using TTextMeasurer = std::function<int(std::string_view text)>;

class TLumoAddressPanel : public vcl::TGraphicControl {
 public:
  TLumoAddressPanel();
  ~TLumoAddressPanel() override;

  // ---- pictures ----
  IGPBitmap ImgMain;
  IGPBitmap m_ImgMainClose;  // close-button strip: up, hot, down side by side
  IGPBitmap m_ImgUpClose, m_ImgHotClose, m_ImgDownClose;
  IGPBitmap m_Lightcolor, m_Darkcolor, m_Selectcolor;  // never set
  std::unique_ptr<TDoubleList> m_ItemList;  // PLineItem rows in row order
  bool m_FontShow = false;
  int iMouseX = 0, iMouseY = 0;
  TCloseButtonState m_CloseState = bsCloseUp;
  bool bMouseMove = false;  // the current selection was made by the mouse

  // ---- properties ----
  TAlignment Alignment() const { return fAlignment; }
  void SetAlignment(TAlignment v);
  TTextLayout Layout() const { return fLayout; }
  void SetLayout(TTextLayout v);
  bool AutoSize() const { return fAutoSize; }
  void SetAutoSize(bool v);
  // Stores; when the MainImg file exists, loads it (if none is loaded), the CloseImg file too
  // (if it exists and no strip is loaded), and repaints.
  bool DivisionImg() const { return fDivisionImg; }
  void SetDivisionImg(bool v);
  vcl::TNotifyEvent OnReSize;  // not raised
  int AlphaDrawImg() const { return fAlphaDrawImg; }
  void SetAlphaDrawImg(int v);
  bool DrawFrame = false;
  vcl::TRect TileRect;
  std::string MainImg, SegmentPic, BoldCaption;
  // Rebuilds the rows when the count changes (to a value above 0); their texts go.
  int LineCount() const { return fLineCount; }
  void SetLineCount(int v);
  int ItemCount() const { return m_ItemList ? m_ItemList->Count() : 0; }
  int LineHeight() const { return fLineHeight; }
  void SetLineHeight(int v);
  int SelectedLine = 0;
  // While true no row is drawn.
  bool NoItem() const { return fNoItem; }
  void SetNoItem(bool v);
  // Loads the file into m_ImgMainClose when it exists and no strip is loaded.
  const std::string& CloseImg() const { return fCloseImg; }
  void SetCloseImg(const std::string& v);
  vcl::TColor BkColor = vcl::clWhite;
  vcl::TColor Lightcolor = 0xFAF8F7;
  vcl::TColor SelColor = 0xFFDEAE;
  TClickItem OnClickItem;
  TClickClose OnClickClose;

  // ---- rows ----
  // Appends a row the panel then owns.
  void AddItem(PLineItem pItem);
  // Removes and frees one of the panel's rows; a row it does not hold is left alone.
  void DelItem(PLineItem pItem);
  void ClearItem();
  PLineItem Item(int i) const;
  // Fills row iPos (cut to 4095 units each) and finds its favicon; NoItem becomes false.
  void SetItemContent(int iPos, const std::string& sTitle, const std::string& sURL);
  void SelectedItem(int iSelected, bool bMouse);
  void SetItemRect();
  void ReDraw() { Invalidate(); }

  // ---- helpers ----
  // sTxt whole when it is narrower than rRect; else cut where its first k characters plus
  // "......" first reach the width, shown with "..."; whole when no such k exists. Measured with
  // the font the text is drawn in.
  std::string GetShowTxt(const vcl::TRect& rRect, std::string_view sTxt) const;
  static std::string GetShowTxt(int Width, std::string_view sTxt, const TTextMeasurer& measure);
  // The cached favicon of sURL in IcoCache, named by the cache's one rule.
  bool isIcoFile(const std::string& sURL, std::string& sIcoPath) const;
  // scheme://[user[:password]@]host[:port][/path]: the scheme is required; the host comes
  // without user or port, the port explicit or the scheme's own, the path from the first "/".
  // False without scheme or host, or for a host or path over 1024 characters.
  static bool CrackURL(const std::string& sURL, std::string& sHost, std::string& sPath, int& iPort);
  // Edges included.
  static bool IsInRect(int X, int Y, const vcl::TRect& rRect);
  // Where the selected row's close button stands (empty without a close strip).
  vcl::TRect CloseRect(const TLineItem& row) const;
  void Clone(TLumoAddressPanel& Btn, bool IsFont);
  void CreateDisabledImg() {}
  IGPGraphics ToGPGraphics();

  // Tests: where the cache folder lies (empty: the program folder), and how texts are measured.
  void SetIcoCacheRoot(std::string folder) { fIcoRoot = std::move(folder); }
  void SetTextMeasurer(TTextMeasurer m) { fMeasure = std::move(m); }
  const TPictureCache& Favicons() const { return fFavicons; }
  vcl::TBitmap& OffscreenBitmap() { return *FBmp; }

 protected:
  void Paint() override;
  void MouseDown(vcl::TMouseButton button, vcl::TShiftState shift, int x, int y) override;
  void MouseMove(vcl::TShiftState shift, int x, int y) override;
  void MouseUp(vcl::TMouseButton button, vcl::TShiftState shift, int x, int y) override;
  void EnabledChanged() override;
  void FontChanged() override;
  void ColorChanged() override {}

 private:
  void CutCloseCells();
  PLineItem FirstSelected(int& index) const;

  std::unique_ptr<vcl::TBitmap> FBmp;
  TAlignment fAlignment = taLeftJustify;
  TTextLayout fLayout = tlTop;
  bool fAutoSize = true;
  bool fDivisionImg = false;
  int fAlphaDrawImg = 100;
  int fLineCount = 0;
  int fLineHeight = 40;
  bool fNoItem = true;
  std::string fCloseImg;
  std::string fIcoRoot;
  TTextMeasurer fMeasure;
  TPictureCache fFavicons;
  // The strip the close cells came from. Weak, not its address: a new strip can be allocated
  // where a freed one was, and must still be cut.
  std::weak_ptr<gp::TGPBitmap> fCutFrom;
};
