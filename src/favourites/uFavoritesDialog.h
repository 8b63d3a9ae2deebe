// The base of every favourites dialog (the add and rename dialogs here, the online favourites'
// forms later): the shell's dialog family with the favourites' rules: above and transient for
// its owner (the main window unless given), backdrop from [normal] frmimage as a nine-grid,
// close button from the caption bar's, push buttons from [normal] btnImage with btnlist[1] for
// up and hot and btnlist[2] for down, dragged by the backdrop.
#pragma once

#include <string>

#include "dialogs/uShellDialog.h"

class TFavoritesDialog : public TShellDialog {
 protected:
  TFavoritesDialog(int clientWidth, int clientHeight, const std::string& caption, vcl::TForm* owner)
      : TShellDialog(clientWidth, clientHeight, caption, TDialogCells::NormalButton) {
    SetOwnerWindow(owner);
  }
};
