// The memo: the edit's model with line breaks; MaxLength counts characters.
#include "VclTestSupport.h"

#include "platform/vcl/StdCtrls.h"

namespace vcltest {
namespace {

using namespace vcl;
namespace hl = vcl::headless;

// The memo sits on a shown form and holds the focus, so typed keys reach it.
class MemoTest : public HeadlessTest {
 protected:
  MemoTest() {
    form.SetBounds(0, 0, 200, 120);
    memo.SetBounds(10, 10, 150, 80);
    memo.SetParent(&form);
    form.Show();
    memo.SetFocus();
  }
  TForm form;
  TMemo memo;
};

// 5 = "简介" (2) + the line break (1) + "一二" (2). The break counts as one character, and "三四" is
// dropped.
TEST_F(MemoTest, ReturnTypesALineBreakAndTheLimitCountsCharacters) {
  memo.SetMaxLength(5);
  hl::TypeText(form, "简介");
  hl::PressKey(form, VK_RETURN);
  hl::TypeText(form, "一二三四");
  EXPECT_EQ(memo.Text(), "简介\n一二");
  EXPECT_EQ(Utf8ToUtf32(memo.Text()).size(), 5u);
}

TEST_F(MemoTest, WhatTheNativeViewReportsIsCutToTheLimit) {
  memo.SetMaxLength(3);
  std::vector<std::string> changes;
  memo.OnChange = [&](TObject*) { changes.push_back(memo.Text()); };
  // The view reports five characters with the caret after them. The text is cut to three, the
  // caret is held to 3, and OnChange fires once with the cut text.
  memo.NativeChanged("一二三四五", 5, 0);
  EXPECT_EQ(memo.Text(), "一二三");
  EXPECT_EQ(memo.SelStart(), 3);
  EXPECT_EQ(changes, (std::vector<std::string>{"一二三"}));
}

TEST_F(MemoTest, TheHeadlessPictureShowsEveryLine) {
  memo.SetBorder(false);
  memo.Font().SetColor(clBlack);
  memo.SetText("W\nW");
  TBitmap pic = hl::PaintWindow(form);
  // Two lines of dark pixels, one above the other, in the memo's left part.
  auto darkRows = [&] {
    int rows = 0;
    bool inRow = false;
    for (int y = 10; y < 90; ++y) {
      bool dark = false;
      for (int x = 10; x < 40; ++x)
        if ((pic.PixelARGB(x, y) & 0xFF) < 0x80) dark = true;
      if (dark && !inRow) ++rows;
      inRow = dark;
    }
    return rows;
  };
  EXPECT_EQ(darkRows(), 2);
}

}  // namespace
}  // namespace vcltest
