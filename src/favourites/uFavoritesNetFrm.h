// The online favourites forms: log-in TFavoritesOnlineFrm, register TFavoritesRegFrm, upload
// TFavoritesUploadFrm (this unit) and the download list TFavoritesDownFrm (uFavoritesDownFrm.h).
// The main window makes one when its button or menu entry is used, runs it modally, reads its
// result and frees it. The forms start requests through IFavoritesRequests (the worker) and
// never wait for a reply. Window thread only.
//
// Results start as the exit value: any close but the form's own buttons is an exit.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "controls/LumoIcoButton.h"
#include "favourites/uFavoritesDialog.h"
#include "favourites/uFavoritesThread.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Label.h"
#include "platform/vcl/StdCtrls.h"
#include "skin/uSkinRecords.h"

enum TOnlineStyle { tosOK, tosExit, tosReg };
enum TDownStyle { tdsOK, tdsExit };

namespace favourites {

// An edit whose key events the form binds.
template <class E>
class TKeyedEdit : public E {
 public:
  using E::OnKeyDown;
  using E::OnKeyPress;
};

// What the four forms share: the favourites dialog (skinned backdrop, CloseBut, dragging, kept
// above the main window and centred), the shell's font on every control, the close path.
class TNetFrmBase : public TFavoritesDialog {
 protected:
  TNetFrmBase(int clientWidth, int clientHeight, const std::string& caption);
  // Ends the modal run (or hides a form shown without one).
  void Finish();
  vcl::TLabel& AddLabel(vcl::TLabel& label, const std::string& text, int x, int y);
  void AddButton(TLumoIcoButton& button, const std::string& caption, int x, int y, std::function<void()> onClick);
  // The icon the skin names in that field, when its file exists (set after the skin pass).
  void SetButtonIcon(TLumoIcoButton& button, std::string TDistinctive::*field);
  template <class E>
  void AddEdit(E& edit, int x, int y, int w, int h = 21) {
    edit.SetParent(this);
    edit.SetBounds(x, y, w, h);
    m_Edits.push_back(&edit);
  }
  // The last step of a derived constructor: fonts, the skin, the buttons' icons; the close
  // button runs onClose (the form's exit).
  void InitNetFrm(std::function<void()> onClose);
  // Enter in `from` runs `then`.
  template <class E>
  void OnEnterKey(TKeyedEdit<E>& from, std::function<void()> then) {
    from.OnKeyDown = [then](vcl::TObject*, std::uint16_t& key, vcl::TShiftState) {
      if (key != vcl::VK_RETURN) return;
      key = 0;
      then();
    };
  }

 private:
  std::vector<vcl::TLabel*> m_Labels;
  std::vector<vcl::TWinControl*> m_Edits;
  std::vector<std::pair<TLumoIcoButton*, std::string TDistinctive::*>> m_Icons;
};

}  // namespace favourites

class TFavoritesOnlineFrm : public favourites::TNetFrmBase {
 public:
  explicit TFavoritesOnlineFrm(IFavoritesRequests& requests);
  void FormShow();  // the focus in NameEdt

  void OKButClick();
  void CancelButClick();
  void RegLabelClick();

  TOnlineStyle m_Result = tosExit;
  vcl::TLabel Label1, Label2, RegLabel, VersionLabel;
  favourites::TKeyedEdit<vcl::TEdit> NameEdt, UserPawEdt;
  TLumoIcoButton OKBut, CancelBut;

 private:
  IFavoritesRequests& m_Requests;
};

class TFavoritesRegFrm : public favourites::TNetFrmBase {
 public:
  explicit TFavoritesRegFrm(IFavoritesRequests& requests);
  void FormShow();

  void OKButClick();
  void CancelButClick() { Finish(); }

  vcl::TLabel Label1, Label2, Label3;
  favourites::TKeyedEdit<vcl::TEdit> NameEdt, UserPawEdt, ConfirmEdt;
  TLumoIcoButton OKBut, CancelBut;

 private:
  IFavoritesRequests& m_Requests;
};

class TFavoritesUploadFrm : public favourites::TNetFrmBase {
 public:
  // now: local time for the preset name (tests fix it). favoritesPath: the program folder's
  // Favorites.xml.
  TFavoritesUploadFrm(IFavoritesRequests& requests, std::string favoritesPath,
                      std::function<std::time_t()> now = {});
  void FormShow();

  void OKButClick();
  void CancelButClick() { Finish(); }

  // "yyyy-MM-dd-hh-mm-ss备份", 24-hour local time.
  static std::string PresetName(std::time_t t);

  vcl::TLabel Label1, Label2;
  favourites::TKeyedEdit<vcl::TEdit> FavoritesNameEdt;
  favourites::TKeyedEdit<vcl::TMemo> IntroductionMemo;
  TLumoIcoButton OKBut, CancelBut;

 private:
  IFavoritesRequests& m_Requests;
  std::string m_FavoritesPath;
};
