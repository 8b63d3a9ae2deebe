// The set-as-default confirmation: made by its menu entry on first use and kept, its texts and
// places, "确 定" registering once and hiding, "取 消" and the close button registering nothing.
#include "NavFixture.h"
#include "shell/uSetDefaultFrm.h"

namespace hl = vcl::headless;

namespace {

class SetDefaultFrmTest : public NavFixture {
 protected:
  TSetDefaultFrm& Open() {
    frm->FindMenuItem("N27")->Click();
    hl::ProcessMessages();
    EXPECT_NE(frm->SetDefaultFrm(), nullptr);
    return *frm->SetDefaultFrm();
  }
  void Press(vcl::TControl& c) {
    const vcl::TPoint p = c.OriginIn(frm->SetDefaultFrm());
    hl::Click(*frm->SetDefaultFrm(), p.X + c.Width() / 2, p.Y + c.Height() / 2, vcl::mbLeft);
    hl::ProcessMessages();
  }
};

}  // namespace

TEST_F(SetDefaultFrmTest, TextsSizesAndPlaces) {
  Start();
  EXPECT_EQ(frm->SetDefaultFrm(), nullptr);  // made on first use
  TSetDefaultFrm& d = Open();
  EXPECT_TRUE(d.Visible());
  EXPECT_EQ(d.ClientWidth(), 372);
  EXPECT_EQ(d.ClientHeight(), 152);
  EXPECT_EQ(d.CaptionLabel.Caption(), "Vantri浏览器");
  EXPECT_EQ(d.CaptionLabel.Left(), 44);
  EXPECT_EQ(d.CaptionLabel.Top(), 9);
  EXPECT_EQ(d.RzLabel1.Caption(), "您确定设置Vantri浏览器为您的默认浏览器吗？");
  EXPECT_EQ(d.RzLabel1.Left(), 46);
  EXPECT_EQ(d.RzLabel1.Top(), 61);
  EXPECT_EQ(d.Image2.BoundsRect(), vcl::TRect(10, 4, 34, 28));
  EXPECT_EQ(d.OKBut.Caption(), "确 定");
  EXPECT_EQ(d.OKBut.BoundsRect(), vcl::TRect(183, 110, 259, 130));
  EXPECT_EQ(d.CancelBut.Caption(), "取 消");
  EXPECT_EQ(d.CancelBut.Left(), 273);
  EXPECT_EQ(d.CancelBut.Top(), 110);
  EXPECT_EQ(d.CloseBut.Hint(), "关闭");
}

TEST_F(SetDefaultFrmTest, OkRegistersOnceAndHidesCancelAndCloseRegisterNothing) {
  Start();
  TSetDefaultFrm& d = Open();
  Press(d.CancelBut);
  EXPECT_FALSE(d.Visible());
  EXPECT_EQ(&Open(), &d);  // kept
  Press(d.CloseBut);
  EXPECT_FALSE(d.Visible());
  EXPECT_EQ(defaultRegistrations, 0);
  Open();
  Press(d.OKBut);
  EXPECT_FALSE(d.Visible());
  EXPECT_EQ(defaultRegistrations, 1);
}
