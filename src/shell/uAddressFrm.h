// TAddressFrm: the address suggestion window under the address bar. A borderless popup that
// never takes the focus (typing stays in the address edit), above the main window, made once
// and shown or hidden for the run. Its rows are drawn by a TLumoAddressPanel.
//
// The window keeps copies of the (title, address) pairs it shows, never pointers into the
// history: the history frees entries (a clear, a row's close button) while the window is up.
// Only entries with a non-blank title and address are kept, so row i is shown entry i.
// Window thread only.
#pragma once

#include <string>
#include <vector>

#include "core/uList.h"
#include "platform/vcl/Forms.h"
#include "shell/uHistoryFile.h"

class TMainFrm;
class TLumoAddressPanel;

inline constexpr int kAddressLineHeight = 40;
inline constexpr int kAddressLineCount = 10;

class TAddressFrm : public vcl::TForm {
 public:
  explicit TAddressFrm(TMainFrm& owner);
  ~TAddressFrm() override;

  int FShowX = 0, FShowY = 0;
  int FShowWidth = 0;
  int m_SelectedAddressID = -1;
  int iMouseX = -1, iMouseY = -1;
  // Copies of the shown entries (THistoryItem), owned; at most kAddressLineCount.
  TDoubleList m_ShowList;
  vcl::TWinControl* AddressPanel = nullptr;
  TLumoAddressPanel* AddressBackPanel = nullptr;

  void SetShowList(TDoubleList& pShowList);
  bool isReShow(TDoubleList& pShowList);
  void SetItem();
  void SetBackHeight(int iLineCount, int iLineHeight);
  void SetFocusItem(int iItemID);
  void MouseMove(int X, int Y);
  // Strictly inside: the edges do not count.
  static bool IsInRect(int X, int Y, const vcl::TRect& rRect);
  void InitBack();

  void FormCreate();
  void FormDestroy();
  void FormShow();
  void FormClose();
  void AddressBackPanelClickItem(vcl::TObject* Sender, int iID, const std::string& sTitle, const std::string& sURL);
  void AddressBackPanelClickClose(vcl::TObject* Sender, int iID, const std::string& sTitle, const std::string& sURL);
  void AddressBackPanelMouseMove(vcl::TObject* Sender, vcl::TShiftState Shift, int X, int Y);

  // Shows at (FShowX, FShowY), FShowWidth wide, without taking the focus; hides.
  void ShowList();
  void HideList();
  // The entry of a row, null when none.
  const THistoryItem* ShownItem(int i);
  // The entries of a list that can be shown, at most kAddressLineCount.
  static std::vector<const THistoryItem*> Showable(TDoubleList& list);

 private:
  // What the window asks of its panel.
  void PanelRows(int iLineCount, int iLineHeight);
  void PanelEmpty();
  void PanelFill(int i, const std::string& sTitle, const std::string& sURL);
  void PanelSelect(int i, bool bMouse);
  int PanelRowCount() const;
  TMainFrm& m_Owner;
};

// The one suggestion window of the run, null until CreateAddressWindow made it.
extern TAddressFrm* g_AddressFrm;
