// The start page TStartFrm: what a tab shows when the shell opens it on the start page. A vcl
// form inside the tab's plug (vcl::TEmbeddedForm), filling it: up to eight recommended-site
// tiles from Start/Start.ini and a search box with five search kinds, on a scroll box that
// scrolls when the page area is smaller than the tiles.
//
// A tile click turns this tab into a URL tab on the tile's address (the host form switches it;
// the shell is told when this is the hot tab); a search opens its results in a new tab of the
// shell (MainMsg 200); a click on the empty background brings the shell's window to the front.
// Window thread only. The form owns its tiles (m_RecommendPanelList); the host form's record
// owns the form.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "controls/LumoIcoButton.h"
#include "controls/LumoSkinPanel.h"
#include "core/uList.h"
#include "pagehost/LumoImagePanel.h"
#include "pagehost/LumoSquaredPanel.h"
#include "pagehost/LumoURLButton.h"
#include "pagehost/uFrameFactory.h"
#include "pagehost/uPageHostTypes.h"
#include "platform/vcl/EmbeddedForm.h"
#include "platform/vcl/ScrollBox.h"
#include "platform/vcl/StdCtrls.h"

namespace pagehost {

class TMainFrm;

// One tile of the page.
struct TRecommendPanel {
  int32_t iID = 0;  // tile number 1..8
  TLumoSquaredPanel* RecommendPanel = nullptr;  // owned through the list's dispose callback
  std::string sURL;  // not used: the address always comes from the start-page entry
};
using PRecommendPanel = TRecommendPanel*;

// The query URL of search kind `kind` (1, 2, 4, 5, 6) on `endpoint` ("scheme://host[:port]")
// for text: the text in GBK ("?" for what GBK lacks), every byte as %XX in upper case. Empty
// for a kind that does not exist.
std::string StartSearchURL(int kind, std::string_view endpoint, std::string_view text);

class TStartFrm : public vcl::TEmbeddedForm {
 public:
  // FormCreate: the form goes into the plug hidden, with its tiles and search box.
  TStartFrm(TMainFrm& host, IPagePlug& plug);
  ~TStartFrm() override;

  // ---- the form's controls --------------------------------------------------------------------
  vcl::TScrollBox ScrollBoxBack;
  TLumoSkinPanel SreachPanel;
  TLumoURLButton SreachBut_1, SreachBut_2, SreachBut_4, SreachBut_5, SreachBut_6;
  TLumoIcoButton SreachBut;
  TLumoImagePanel SreachImagePanel;
  vcl::TEdit SreachEdit;

  // ---- fields ---------------------------------------------------------------------------------
  int32_t m_Left = 0, m_Top = 0;  // not used
  int32_t m_TabID = 0;
  int32_t m_ParentHandle = 0;  // the tab sheet; not read
  std::unique_ptr<TDoubleList> m_RecommendPanelList;
  int32_t m_iW = 0, m_iH = 0;
  int32_t m_iSelectBut = 1;

  bool FrameShowing() const;
  void ShowFrame();  // shown without a message (the host form's "show it")
  void HideFrame();

  // ---- messages from the host form ----------------------------------------------------------
  void MsgBlockMove();  // fit, always
  void MsgMove();       // fit when the size changed
  void MsgShowFrm();
  void MsgHideFrm();
  void MsgReloadSkin();  // the tiles take the new skin's backgrounds

  // ---- operations ---------------------------------------------------------------------------
  void Fit();
  void CreateRecommendPanel();
  void AddRecommendPanel(PRecommendPanel panel);
  void SetRecommendPanelPos();
  void InitBack();
  std::string getSelectURL(const std::string& text) const;
  // The tiles in creation order.
  TLumoSquaredPanel* Tile(int index) const;
  int TileCount() const { return m_RecommendPanelList ? m_RecommendPanelList->Count() : 0; }
  TLumoURLButton& KindButton(int kind);

  // ---- events -------------------------------------------------------------------------------
  void RecommendPanelOnClick(vcl::TObject* Sender);
  void ScrollBoxBackClick();
  void SelectKind(int kind);  // SreachBut_1Click .. SreachBut_6Click
  void SreachButClick();
  void SreachEditKeyUp(std::uint16_t& Key);

 private:
  bool LinkUsableAndHot() const;
  std::string SearchFile(std::string_view name) const;  // Sreach/<name>, empty when missing
  void ApplyHostFont(vcl::TFont& font) const;

  TMainFrm& m_Host;
  IPagePlug& m_Plug;
};

}  // namespace pagehost
