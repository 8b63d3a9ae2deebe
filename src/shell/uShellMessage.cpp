/*
 * Shows a modal, skinned message box that is built for each call and destroyed when
 * ShowShellMessage returns. The form centres on the main window when that window is visible and
 * not minimised, and otherwise on the work area, through TShellDialog::CentredIn. A loaded skin
 * supplies the backdrop and the OK button's image and cells; without one both keep their default
 * look. The OK button, Enter and Escape each end the modal loop with mrOk, and a left press on the
 * backdrop drags the window.
 */
#include "shell/uShellMessage.h"

#include "controls/LumoButton.h"
#include "controls/LumoSkinPanel.h"
#include "dialogs/uShellDialog.h"
#include "platform/vcl/Forms.h"
#include "shell/uMainFrm.h"
#include "shell/uShellChrome.h"
#include "shell/uShellConfig.h"
#include "skin/uSkinControl.h"

namespace {

class TShellMessageForm : public vcl::TForm {
 public:
  TShellMessageForm(const std::string& title, const std::string& text) {
    SetCaption(title);
    SetColor(vcl::clWhite);
    // Above the main window and centred on it while it shows; on the screen before and after.
    const vcl::TRect area = vcl::WorkArea();
    vcl::TRect on = area;
    if (MainFrm && MainFrm->Visible() && MainFrm->WindowState() != vcl::wsMinimized) {
      SetOwnerForm(MainFrm);
      on = MainFrm->BoundsRect();
    }
    const vcl::TPoint at = TShellDialog::CentredIn(on, area, kWidth, kHeight);
    SetBounds(at.X, at.Y, kWidth, kHeight);
    // The skinned backdrop is windowless: the labels and the button lie above it on the form.
    auto& back = Make<TLumoSkinPanel>();
    back.SetName("SkinPanel");
    back.SetAlign(vcl::alClient);
    if (g_SkinControl) {
      const TNormal& n = g_SkinControl->m_Normal;
      if (std::string pic = g_SkinControl->PicturePath(n.frmimage); !pic.empty()) {
        back.ImgMain = gp::TGPBitmap::FromFile(pic);
        // The tile corners are set only when a backdrop picture exists.
        back.SetTileRect(n.frmcorner);
      }
    }
    auto& titleLabel = Make<TShellLabel>();
    titleLabel.SetBounds(12, 6, kWidth - 24, 24);
    titleLabel.SetCaption(title);
    auto& textLabel = Make<TShellLabel>();
    textLabel.SetBounds(24, 48, kWidth - 48, 40);
    textLabel.SetCaption(text);
    for (TShellLabel* l : {&titleLabel, &textLabel}) {
      l->Font().SetName(g_FontName);
      l->Font().SetSize(g_FontSize);
    }
    auto& ok = Make<TLumoButton>();
    // Centred horizontally, 40 from the bottom: (360 - 60) / 2 = 150 and 150 - 40 = 110.
    ok.SetBounds((kWidth - 60) / 2, kHeight - 40, 60, 24);
    ok.SetCaption("确定");
    ok.Font().SetName(g_FontName);
    if (g_SkinControl) {
      const TNormal& n = g_SkinControl->m_Normal;
      if (std::string pic = g_SkinControl->PicturePath(n.btnImage); !pic.empty()) {
        ok.ImgMain = gp::TGPBitmap::FromFile(pic);
        ok.SetDivisionImg(true);
        ok.DivisionType = 0;
        ok.DivisionCount = n.btncount;
        // A state entry of 255 means no cell and becomes -1.
        ok.SetDivisionUp(n.btnlist[0] == 255 ? -1 : n.btnlist[0]);
        ok.SetDivisionHot(n.btnlist[1] == 255 ? -1 : n.btnlist[1]);
        ok.SetDivisionDown(n.btnlist[2] == 255 ? -1 : n.btnlist[2]);
      }
    }
    ok.OnClick = [this](vcl::TObject*) { SetModalResult(vcl::mrOk); };
    OnKeyDown = [this](vcl::TObject*, std::uint16_t& key, vcl::TShiftState) {
      if (key == vcl::VK_RETURN || key == vcl::VK_ESCAPE) SetModalResult(vcl::mrOk);
    };
    back.OnMouseDown = [this](vcl::TObject*, vcl::TMouseButton b, vcl::TShiftState, int, int) {
      if (b == vcl::mbLeft) BeginMoveDrag();
    };
  }

 private:
  // Used both to centre the form and to lay out its labels and button.
  static constexpr int kWidth = 360, kHeight = 150;
};

}  // namespace

void ShowShellMessage(const std::string& title, const std::string& text) {
  // Without an application object no form is made, and the message is dropped.
  if (!vcl::Application) return;
  TShellMessageForm form(title, text);
  form.SetKeepAbove(true);
  form.ShowModal();
}
