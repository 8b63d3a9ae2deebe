// The single-line edit's model driven by injected keys.
#include "VclTestSupport.h"

#include "platform/vcl/StdCtrls.h"

namespace vcltest {
namespace {

using namespace vcl;
namespace hl = vcl::headless;

class EditTest : public HeadlessTest {
 protected:
  EditTest() {
    form.SetBounds(0, 0, 200, 60);
    edit.SetBounds(10, 10, 150, 21);
    edit.SetParent(&form);
    form.Show();
    // Records the text after every change, so `changes` lists each intermediate value in order.
    edit.OnChange = [this](TObject*) { changes.push_back(edit.Text()); };
  }
  TForm form;
  TEdit edit;
  std::vector<std::string> changes;
};

TEST_F(EditTest, TypingEditingAndSelection) {
  // (20,15) falls inside the edit, which sits at x 10 to 159 and y 10 to 30.
  hl::Click(form, 20, 15);  // the press focuses the edit
  EXPECT_TRUE(edit.Focused());
  hl::TypeText(form, "abc网址");
  EXPECT_EQ(edit.Text(), "abc网址");
  // `SelStart` counts characters, not bytes: "abc网址" is five characters.
  EXPECT_EQ(edit.SelStart(), 5);
  hl::PressKey(form, VK_LEFT);
  // Left puts the caret at 4; Shift+Left then selects back to 3, so the selection is one character
  // long and holds 网.
  hl::PressKey(form, VK_LEFT, {ssShift});
  EXPECT_EQ(edit.SelStart(), 3);
  EXPECT_EQ(edit.SelLength(), 1);
  EXPECT_EQ(edit.SelText(), "网");
  hl::PressKey(form, VK_BACK);
  EXPECT_EQ(edit.Text(), "abc址");
  hl::PressKey(form, 'A', {ssCtrl});
  // Ctrl+A selects all four characters of "abc址", and the typed x then replaces the whole
  // selection.
  EXPECT_EQ(edit.SelLength(), 4);
  hl::TypeText(form, "x");
  EXPECT_EQ(edit.Text(), "x");
  // Each typed character, the backspace and the replacement fire exactly one change each.
  EXPECT_EQ(changes, (std::vector<std::string>{"a", "ab", "abc", "abc网", "abc网址", "abc址", "x"}));
}

TEST_F(EditTest, MaxLengthLimitsTypingButNotSetText) {
  edit.SetMaxLength(3);
  edit.SetFocus();
  // Typing stops at three characters, while `SetText` ignores the limit.
  hl::TypeText(form, "abcdef");
  EXPECT_EQ(edit.Text(), "abc");
  edit.SetText("longer text");
  EXPECT_EQ(edit.Text(), "longer text");
}

TEST_F(EditTest, KeyHandlersSeeKeysFirstAndMaySwallowThem) {
  edit.SetFocus();
  std::vector<std::string> log;
  edit.OnKeyDown = [&](TObject*, std::uint16_t& key, TShiftState) {
    log.push_back("down " + std::to_string(key));
    // Setting the key to 0 swallows it. Down is swallowed, yet its key-up is still reported. The
    // log holds no entries for the typed characters, so `TypeText` raised no key-down or key-up
    // here.
    if (key == VK_DOWN || key == VK_UP) key = 0;
  };
  edit.OnKeyPress = [&](TObject*, char32_t& ch) {
    // Setting the character to 0 drops it, so the q never reaches the text.
    if (ch == U'q') ch = 0;
  };
  edit.OnKeyUp = [&](TObject*, std::uint16_t& key, TShiftState) { log.push_back("up " + std::to_string(key)); };
  hl::TypeText(form, "aqb");
  hl::PressKey(form, VK_DOWN);
  hl::PressKey(form, VK_RETURN);
  EXPECT_EQ(edit.Text(), "ab");
  EXPECT_EQ(log, (std::vector<std::string>{"down 40", "up 40", "down 13", "up 13"}));
}

TEST_F(EditTest, PasswordModeHidesTheTextInThePicture) {
  TBitmap plain = hl::PaintWindow(form);
  edit.SetText("secret");
  TBitmap shown = hl::PaintWindow(form);
  edit.SetPasswordChar(U'*');
  TBitmap masked = hl::PaintWindow(form);
  auto differs = [](TBitmap& a, TBitmap& b) {
    for (int y = 0; y < a.Height(); ++y)
      for (int x = 0; x < a.Width(); ++x)
        if (a.PixelARGB(x, y) != b.PixelARGB(x, y)) return true;
    return false;
  };
  EXPECT_TRUE(differs(plain, shown));
  // Setting a password character changes the picture but leaves `Text` as it was.
  EXPECT_TRUE(differs(shown, masked));
  EXPECT_EQ(edit.Text(), "secret");  // the model keeps the real text
}

TEST_F(EditTest, FocusMovesWithEnterAndExitEvents) {
  TEdit other;
  other.SetBounds(10, 35, 150, 21);
  other.SetParent(&form);
  std::vector<std::string> log;
  edit.OnEnter = [&](TObject*) { log.push_back("edit+"); };
  edit.OnExit = [&](TObject*) { log.push_back("edit-"); };
  other.OnEnter = [&](TObject*) { log.push_back("other+"); };
  hl::Click(form, 20, 15);
  hl::Click(form, 20, 40);
  // The old control's exit fires before the new control's enter, and the form's active control
  // follows.
  EXPECT_EQ(log, (std::vector<std::string>{"edit+", "edit-", "other+"}));
  EXPECT_EQ(form.ActiveControl(), &other);
}

TEST_F(EditTest, ReadOnlyRefusesTypingAndSelectAllSelectsEverything) {
  edit.SetText("fixed");
  edit.SetReadOnly(true);
  edit.SetFocus();
  hl::TypeText(form, "zz");
  // Read-only refuses backspace as well as typed characters.
  hl::PressKey(form, VK_BACK);
  EXPECT_EQ(edit.Text(), "fixed");
  edit.SelectAll();
  EXPECT_EQ(edit.SelStart(), 0);
  EXPECT_EQ(edit.SelText(), "fixed");
}

}  // namespace
}  // namespace vcltest
