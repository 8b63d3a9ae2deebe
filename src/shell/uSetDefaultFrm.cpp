/*
 * A confirmation that, on OK, runs the registration callback it was given and hides; the other
 * buttons only hide.
 */
#include "shell/uSetDefaultFrm.h"

#include "shell/uShellRes.h"

TSetDefaultFrm::TSetDefaultFrm(std::function<void()> setDefault)
    : TQuestionDialog("SetDefaultFrm", 46, "确 定", "取 消", ResPicture("logo")), FSetDefault(std::move(setDefault)) {
  CentreOnScreen();
  OKBut.OnClick = [this](vcl::TObject*) { OKButClick(); };
  CancelBut.OnClick = [this](vcl::TObject*) { CancelButClick(); };
  CloseBut.OnClick = [this](vcl::TObject*) { CloseButClick(); };
  InitDialog();
}

void TSetDefaultFrm::OKButClick() {
  // An empty callback is skipped; the box hides either way.
  if (FSetDefault) FSetDefault();
  Hide();
}
