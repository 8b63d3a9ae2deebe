#include "shell/uSetDefaultFrm.h"

#include "shell/uShellRes.h"

TSetDefaultFrm::TSetDefaultFrm(std::function<void()> setDefault)
    : TShellDialog(372, 152, "Vantri浏览器", TDialogCells::BackButton), FSetDefault(std::move(setDefault)) {
  SetName("SetDefaultFrm");
  Image2.SetParent(this);
  Image2.SetBounds(10, 4, 24, 24);
  Image2.SetPicture(ResPicture("logo"));
  CaptionLabel.SetBounds(44, 9, 240, 17);
  CaptionLabel.SetCaption("Vantri浏览器");
  RzLabel1.SetParent(this);
  RzLabel1.SetBounds(46, 61, 300, 17);
  RzLabel1.SetCaption("您确定设置Vantri浏览器为您的默认浏览器吗？");
  OKBut.SetParent(this);
  OKBut.SetBounds(183, 110, 76, 20);
  OKBut.SetCaption("确 定");
  OKBut.SetHint("确 定");
  CancelBut.SetParent(this);
  CancelBut.SetBounds(273, 110, 76, 20);
  CancelBut.SetCaption("取 消");
  CancelBut.SetHint("取 消");
  OKBut.OnClick = [this](vcl::TObject*) { OKButClick(); };
  CancelBut.OnClick = [this](vcl::TObject*) { CancelButClick(); };
  CloseBut.OnClick = [this](vcl::TObject*) { CloseButClick(); };
  AddLabel(RzLabel1);
  AddPushButton(OKBut, true);
  AddPushButton(CancelBut, false);
  InitDialog();
}

void TSetDefaultFrm::OKButClick() {
  if (FSetDefault) FSetDefault();
  Hide();
}
