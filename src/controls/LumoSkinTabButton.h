// TLumoSkinTabButton: the button of one browser tab in the shell's tab strip. Windowless: it
// paints a three-state tab picture stretched to its width (3-slice), a 16-pixel icon at the left
// (default page icon, a frame of the loading animation, the page's cached favicon, or none for a
// start page), the title cut to fit with "..." and a close button at the right, into an
// off-screen bitmap over a copy of its parent's pixels.
//
// A click on the close button raises only OnCloseTab; every other click the ordinary OnClick.
// The owning window skins the button (pictures, strips); the button never reads the skin.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "controls/GDIPlusUse.h"
#include "controls/TabButtonState.h"
#include "controls/TextCut.h"
#include "platform/vcl/Controls.h"
#include "platform/vcl/Graphics.h"

enum TTabIcoState { tisDefault, tisTurn, tisURLIco, tisStartIco };

using TCloseTab = std::function<void(vcl::TObject* Sender, int TabID)>;

// One 16 x 16 frame of the loading animation.
struct TIcoIdxRecord {
  uint16_t idx = 0;
  IGPBitmap Img;
};


class TLumoSkinTabButton : public vcl::TGraphicControl {
 public:
  TLumoSkinTabButton();
  ~TLumoSkinTabButton() override;

  // ---- properties ----
  TAlignment Alignment() const { return fAlignment; }
  void SetAlignment(TAlignment v);  // the title is always drawn left-aligned
  TTextLayout Layout() const { return fLayout; }
  void SetLayout(TTextLayout v);
  bool AutoSize() const { return fAutoSize; }
  void SetAutoSize(bool v);
  // Picture files: a file that does not exist leaves the picture as it was.
  const std::string& TabImg() const { return fTabImg; }
  void SetTabImg(const std::string& file);  // the three-state strip, into ImgMain
  vcl::TPoint TabSize;
  std::string IcoImg;
  int IcoSize = 16;
  const std::string& TurnImg() const { return fTurnImg; }
  void SetTurnImg(const std::string& file);  // the animation strip; cuts its frames
  const std::string& CloseImg() const { return fCloseImg; }
  void SetCloseImg(const std::string& file);  // the close strip, loaded once
  int CloseSize = 16;
  const std::string& DefaultImg() const { return fDefaultImg; }
  void SetDefaultImg(const std::string& file);
  std::string StartImg;  // stored only: the owner loads ImgStart itself
  const std::string& TabText() const { return fTabText; }
  void SetTabText(std::string_view text);  // redraws at once when it changes
  bool Drawed() const { return fDrawed; }
  // True cuts ImgMain and ImgMainClose into their three state pictures, then repaints.
  void SetDrawed(bool v);
  TTabButtonState DrawTabState() const { return fDrawTabState; }
  void SetDrawTabState(TTabButtonState v);
  TTabIcoState DrawURLIco() const { return fDrawURLIco; }
  void SetDrawURLIco(TTabIcoState v);
  void SetreDrawIco(bool v);  // redraws at once
  int Group = -1, Min = 0, Max = 0;
  int TabID() const { return FTabID; }
  void SetTabID(int id) { FTabID = id; }
  const std::string& URL() const { return fURL; }
  // Another address drops the loaded favicon, so the next paint looks the new one up.
  void SetURL(std::string_view url);
  bool bClose = false;  // the owner marks a tab being closed
  TCloseTab OnCloseTab;

  // ---- pictures and state (public as the owner and tests read them) ----
  IGPBitmap ImgMain, ImgUp, ImgHot, ImgDown, ImgStart, ImgIco, ImgDefault;
  IGPBitmap ImgMainClose, ImgUpClose, ImgHotClose, ImgDownClose;
  std::string m_icoString;  // path of the loaded favicon
  int m_Width = -1, m_Height = -1;
  vcl::TRect m_CloseRect, m_IcoRect, m_TextRect;
  int FTabID = 0;
  bool m_bStop = false;  // set when destruction starts
  int iMouseX = -1, iMouseY = -1;
  bool bMouseDown = false;
  int m_CurrIcoIdx = 0;
  IGPBitmap m_ImgIcoMain;
  std::vector<TIcoIdxRecord> m_ImgIdx;
  // The title last drawn, after cutting.
  const std::string& ShownText() const { return fShownText; }

  // ---- operations ----
  void Click() override;
  // Next animation frame, back to the first after the last; repaints.
  void TurnIcoIdx();
  // Cuts the strip into 16 x 16 frames, row by row, left to right.
  void SetImgArray(const IGPBitmap& ImgIcoMain);
  // The cached favicon of sURL in the program folder's cache folder (IcoCacheFolder); false
  // when there is none.
  bool isIcoFile(const std::string& sURL, std::string& sIcoPath);
  static bool CrackURL(const std::string& sURL, std::string& sHost);
  void Clone(TLumoSkinTabButton& Btn, bool IsFont);
  std::unique_ptr<gp::TGPGraphics> ToGPGraphics();

  // The title as shown in a rectangle Width pixels wide: whole when it fits, else its most
  // characters that fit with "..." after them.
  static std::string CutTabText(std::string_view text, int Width, const TTextMeasurer& measure);
  // Tests: measure titles with this instead of the off-screen canvas.
  void SetTextMeasurer(TTextMeasurer m) { fMeasure = std::move(m); }
  // Where the cache folder lies (tests); empty: the program folder.
  void SetIcoCacheRoot(std::string folder) { fIcoRoot = std::move(folder); }
  vcl::TBitmap& OffscreenBitmap() { return *FBmp; }

 protected:
  void Paint() override;
  void MouseDown(vcl::TMouseButton button, vcl::TShiftState shift, int x, int y) override;
  void MouseMove(vcl::TShiftState shift, int x, int y) override;
  void MouseUp(vcl::TMouseButton button, vcl::TShiftState shift, int x, int y) override;
  void MouseEnter() override;
  void MouseLeave() override;
  void EnabledChanged() override;
  void FontChanged() override;
  void TextChanged() override;
  void ColorChanged() override {}
  void Resize() override;

 private:
  void CalcRects();
  bool InCloseRect(int x, int y) const;
  void CutStates(const IGPBitmap& strip, IGPBitmap& up, IGPBitmap& hot, IGPBitmap& down) const;
  void DrawThreeSlice(gp::TGPGraphics& g, const IGPBitmap& picture) const;
  const IGPBitmap* ChooseIcon();
  void RedrawNow();

  TAlignment fAlignment = taLeftJustify;
  TTextLayout fLayout = tlTop;
  bool fAutoSize = true;
  std::string fTabImg, fTurnImg, fCloseImg, fDefaultImg;
  std::string fTabText;
  bool fDrawed = false;
  TTabButtonState fDrawTabState = bsTabUp;
  TTabIcoState fDrawURLIco = tisDefault;
  std::string fURL;
  std::string fShownText;
  TTextMeasurer fMeasure;
  std::string fIcoRoot;
  std::unique_ptr<vcl::TBitmap> FBmp;
};
