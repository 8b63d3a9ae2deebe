// The shell's dialog family on the headless backend: the countdown confirmation against the
// injected clock, the about box's version line, window kinds, the skinned close and push
// buttons with the shipped skin, and the main window's one message box.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "FakeSkiffLink.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Headless.h"
#include "shell/uMainFrm.h"
#include "shell/uMessageFrms.h"
#include "skin/uSkinControl.h"
#include "support/TestSkin.h"

namespace hl = vcl::headless;

namespace {

// QELM_SOURCE_DIR is defined at build time as the source tree, so the tests read the skin assets
// as they ship.
std::string ShippedSkin() { return std::string(QELM_SOURCE_DIR) + "/assets/Skin/Default"; }

// The confirmation posts this message to its parent, and its WParam holds the answer: 1 for yes
// and 0 for no in the tests below.
constexpr uint32_t kAnswerMsg = vcl::WM_USER + 501;

class ShellDialogTest : public ::testing::Test {
 protected:
  // Dialogs take their layout from the global g_SkinControl, so the skin is loaded before any of
  // them is built. The handler records each answer in order, so the tests can check that one
  // showing answers exactly once.
  ShellDialogTest() {
    g_SkinControl = std::make_unique<TSkinControl>();
    g_SkinControl->SetSkinFolder(ShippedSkin());
    g_SkinControl->LoadSkinXml();
    receiver.SetMessageHandler(kAnswerMsg, [this](vcl::TMessage& m) { answers.push_back(int(m.WParam)); });
  }
  // The global skin is dropped after each test, so a change made to it, such as the close offset
  // below, cannot reach the next test.
  ~ShellDialogTest() override { g_SkinControl.reset(); }

  // A confirmation counting from count, shown as its callers show it.
  std::unique_ptr<TSelectFrm> Ask(int count, vcl::HWND parent) {
    auto frm = std::make_unique<TSelectFrm>();
    frm->SetSelectCaption("导入IE收藏夹？");
    frm->SetSelectMaxCount(count);
    frm->SetSelectMsgID(kAnswerMsg);
    frm->SetSelectParentHandle(parent);
    frm->Show();
    frm->ShowCaption();
    // Processing the queue lets the showing take effect before a test advances the clock.
    hl::ProcessMessages();
    return frm;
  }

  // Members are built in declaration order, so the headless application exists before the receiver
  // form is made and is destroyed after it.
  vcl::TApplication app{vcl::TBackendKind::Headless};
  vcl::TForm receiver;
  std::vector<int> answers;
};

}  // namespace

// ---- confirmation countdown ----

TEST_F(ShellDialogTest, CountdownShowsEverySecondThenAnswersYesOnceAndHides) {
  auto frm = Ask(5, receiver.Handle());
  EXPECT_EQ(frm->RzLabel1.Caption(), "导入IE收藏夹？");
  std::vector<std::string> captions{frm->OKBut.Caption()};
  // Captions are read at 0 to 4 seconds, and the count drops by one at each second.
  for (int i = 0; i < 4; ++i) {
    hl::AdvanceTime(1000);
    captions.push_back(frm->OKBut.Caption());
  }
  EXPECT_EQ(captions, (std::vector<std::string>{"是(5)", "是(4)", "是(3)", "是(2)", "是(1)"}));
  EXPECT_TRUE(answers.empty());
  EXPECT_TRUE(frm->Visible());
  // With count 5 the yes arrives at exactly 5000 ms: nothing at 4999 ms, then one answer 1 ms
  // later.
  hl::AdvanceTime(999);
  EXPECT_TRUE(answers.empty());
  hl::AdvanceTime(1);
  EXPECT_EQ(answers, std::vector<int>{1});
  EXPECT_FALSE(frm->Visible());
  // The timer is stopped, so five more seconds add no second answer.
  EXPECT_FALSE(frm->SelectTimer.Enabled());
  hl::AdvanceTime(5000);
  EXPECT_EQ(answers, std::vector<int>{1});
}

TEST_F(ShellDialogTest, CountsOfOneOrLessAnswerYesAtTheFirstTick) {
  // Counts of 1, 0 and -3 all answer yes at the first tick, 1000 ms after showing, and not at
  // once.
  for (int count : {1, 0, -3}) {
    answers.clear();
    auto frm = Ask(count, receiver.Handle());
    EXPECT_TRUE(answers.empty()) << count;
    hl::AdvanceTime(1000);
    EXPECT_EQ(answers, std::vector<int>{1}) << count;
    EXPECT_FALSE(frm->Visible()) << count;
  }
}

TEST_F(ShellDialogTest, NoWhileCountingPostsNoOnceAndNoYesFollows) {
  auto frm = Ask(5, receiver.Handle());
  // After 2 s the caption stands at 3. The cancel button then posts 0 and ends the countdown.
  hl::AdvanceTime(2000);
  hl::Click(*frm, frm->CancelBut.Left() + 10, frm->CancelBut.Top() + 10);
  hl::ProcessMessages();
  EXPECT_EQ(answers, std::vector<int>{0});
  EXPECT_FALSE(frm->Visible());
  hl::AdvanceTime(10000);
  EXPECT_EQ(answers, std::vector<int>{0});
}

TEST_F(ShellDialogTest, YesAndCloseButtonsAnswerOnce) {
  auto frm = Ask(10, receiver.Handle());
  // Yes is pressed before any tick, and the next 20 s bring no further answer from the timer.
  hl::Click(*frm, frm->OKBut.Left() + 10, frm->OKBut.Top() + 10);
  hl::AdvanceTime(20000);
  EXPECT_EQ(answers, std::vector<int>{1});
  // Shown again: a new showing, answered by the close button.
  frm->Show();
  frm->ShowCaption();
  frm->CloseButClick();
  hl::AdvanceTime(20000);
  EXPECT_EQ(answers, (std::vector<int>{1, 0}));
}

TEST_F(ShellDialogTest, WithoutAParentNothingIsPostedAndTheDialogStillHides) {
  // With parent handle 0 nothing is posted, yet the countdown still ends after 2 s and hides the
  // dialog.
  auto frm = Ask(2, 0);
  hl::AdvanceTime(3000);
  EXPECT_TRUE(answers.empty());
  EXPECT_FALSE(frm->Visible());
}

// ---- about box ----

TEST_F(ShellDialogTest, AboutBoxVersionLine) {
  // The version goes between the full-width brackets, and an empty version leaves the brackets
  // empty.
  for (auto [ver, line] : {std::pair{"1.0.2.15", "Vantri浏览器1.0（1.0.2.15）版"}, std::pair{"", "Vantri浏览器1.0（）版"}}) {
    TAboutFrm about(ver);
    EXPECT_EQ(about.m_CurrVer, ver);
    EXPECT_EQ(about.RzLabel1.Caption(), line);
    EXPECT_EQ(about.RzLabel2.Caption(), "kvt3391工作室");
  }
}

// The labels take the user's font like every dialog's, and the longest version line still fits.
TEST_F(ShellDialogTest, AboutBoxLabelsTakeTheUsersFontAndTheirTextsFit) {
  // The fixture does not restore the font globals, so this test saves them and sets them back at
  // its end.
  const std::string savedName = g_FontName;
  const int savedSize = g_FontSize;
  for (auto [name, size] : {std::pair{"宋体", 9}, std::pair{"宋体", 12}, std::pair{"微软雅黑", 12}}) {
    SCOPED_TRACE(std::string(name) + " " + std::to_string(size));
    g_FontName = name;
    g_FontSize = size;
    // A two-digit major version gives the widest version line to measure.
    TAboutFrm about("10.0.2.15");
    for (TShellLabel* l : {&about.CaptionLabel, &about.RzLabel1, &about.RzLabel2}) {
      EXPECT_EQ(l->Font().Name(), name) << l->Caption();
      EXPECT_EQ(l->Font().Size(), size) << l->Caption();
      // A small bitmap whose canvas takes the label's font measures how wide the caption draws,
      // and that width must not exceed the label's.
      vcl::TBitmap probe;
      probe.SetSize(10, 10);
      probe.Canvas().Font().Assign(l->Font());
      EXPECT_LE(probe.Canvas().TextWidth(l->Caption()), l->Width()) << l->Caption();
      EXPECT_LE(l->Left() + l->Width(), about.ClientWidth()) << l->Caption();
    }
  }
  g_FontName = savedName;
  g_FontSize = savedSize;
}

// ---- the family ----

TEST_F(ShellDialogTest, DialogsAreKeptAboveAndTransientForTheMainWindow) {
  vcl::TForm main;
  // Clearing MainFrm leaves the owner fallback without a main window. The saved pointer is put
  // back at the end.
  TMainFrm* const saved = MainFrm;
  MainFrm = nullptr;
  // The owner falls back to the main window; with none the dialogs still keep above.
  TPromptFrm prompt;
  EXPECT_EQ(prompt.OwnerForm(), nullptr);
  prompt.SetOwnerWindow(&main);
  TSelectFrm select;
  select.SetOwnerWindow(&main);
  TAboutFrm about("");
  about.SetOwnerWindow(&main);
  for (TShellDialog* d : std::initializer_list<TShellDialog*>{&prompt, &select, &about}) {
    d->Show();
    hl::ProcessMessages();
    const hl::TWindowRecord w = hl::WindowOf(*d);
    EXPECT_TRUE(w.KeepAbove) << d->Name();
    EXPECT_EQ(w.TransientFor, &main) << d->Name();
  }
  // The prompt's parent handle names its owner.
  TPromptFrm other;
  // A parent handle that belongs to another dialog makes that dialog the owner.
  other.SetParentHandle(select.Handle());
  EXPECT_EQ(other.OwnerForm(), &select);
  MainFrm = saved;
}

// Each case holds the owner's rectangle, the work area, the dialog's size and its expected
// top-left corner.
struct TCentreCase {
  const char* name;
  vcl::TRect on, area;
  int w, h;
  vcl::TPoint at;
};

TEST(ShellDialogPlace, CentredOnItsOwnerAndKeptInsideTheWorkArea) {
  const vcl::TRect screen = vcl::Bounds(0, 0, 1280, 1024);
  const TCentreCase cases[] = {
      {"centred", vcl::Bounds(240, 212, 800, 600), screen, 373, 156, {453, 434}},
      {"odd sizes truncate", vcl::Bounds(0, 0, 801, 601), screen, 372, 152, {214, 224}},
      {"owner moved right", vcl::Bounds(600, 100, 800, 600), screen, 439, 392, {780, 204}},
      {"owner over the right edge", vcl::Bounds(1100, 900, 800, 600), screen, 373, 156, {907, 868}},
      {"owner over the left and top edges", vcl::Bounds(-700, -500, 800, 600), screen, 373, 156, {0, 0}},
      {"area with an offset", vcl::Bounds(0, 0, 400, 100), vcl::Bounds(0, 30, 1280, 994), 373, 156, {13, 30}},
      {"larger than the area", vcl::Bounds(0, 0, 800, 600), vcl::Bounds(0, 0, 300, 100), 373, 156, {0, 0}},
  };
  // Centred: 240 + (800-373)/2 = 453 and 212 + (600-156)/2 = 434. Odd sizes truncate: (801-372)/2
  // = 214. Over the right edge: 1100 + 213 = 1313 is clamped to 1280-373 = 907. Offset area: the
  // top 0 + (100-156)/2 = -28 is raised to the area's top, 30. Larger than the area: both
  // coordinates go to the area's origin.
  for (const TCentreCase& c : cases)
    EXPECT_EQ(TShellDialog::CentredIn(c.on, c.area, c.w, c.h), c.at) << c.name;
}

// Every showing places the dialog anew: centred on the main window where it is now, or for
// the message box on the screen; and it lies above the main window, also after the main
// window came to the front again (its activation raises it).
TEST_F(ShellDialogTest, DialogsOpenCentredOnTheMovedMainWindowAndAboveIt) {
  // The work area is fixed, so the dialogs' own placing and the expected value below use the same
  // area.
  hl::SetWorkArea(vcl::Bounds(0, 0, 1280, 1024));
  vcl::TForm main;
  main.SetBounds(100, 80, 800, 600);
  main.Show();
  TSelectFrm select;
  TAboutFrm about("");
  TPromptFrm prompt;
  for (TShellDialog* d : std::initializer_list<TShellDialog*>{&select, &about, &prompt}) d->SetOwnerWindow(&main);
  for (const vcl::TPoint to : {vcl::TPoint{100, 80}, vcl::TPoint{420, 300}, vcl::TPoint{1000, 900}}) {
    main.SetBounds(to.X, to.Y, 800, 600);
    for (TShellDialog* d : std::initializer_list<TShellDialog*>{&select, &about}) {
      d->Show();
      hl::ProcessMessages();
      // The expectation uses the same helper with the main window's current bounds, so every move
      // of the main window is checked.
      const vcl::TPoint want =
          TShellDialog::CentredIn(main.BoundsRect(), vcl::Bounds(0, 0, 1280, 1024), d->Width(), d->Height());
      EXPECT_EQ(hl::WindowOf(*d).Bounds, vcl::Bounds(want.X, want.Y, d->Width(), d->Height()))
          << d->Name() << " at " << to.X << "," << to.Y;
      main.Show();  // the main window's activation brings it to the front
      EXPECT_GT(hl::WindowOf(*d).Stacking, hl::WindowOf(main).Stacking) << d->Name();
      d->Hide();
    }
    // The message box centres on the screen and not on the main window: (1280-373)/2 = 453 and
    // (1024-156)/2 = 434, wherever the main window stands.
    prompt.Show();
    EXPECT_EQ(hl::WindowOf(prompt).Bounds, vcl::Bounds(453, 434, 373, 156));
    prompt.Hide();
  }
  // At (1000,900) the centring gives 1000 + (800-372)/2 = 1214, which is clamped to 1280-372 =
  // 908. The hidden dialog keeps that last place.
  EXPECT_EQ(hl::WindowOf(select).Bounds.Left, 1280 - 372);  // the last place, kept on the screen
}

TEST_F(ShellDialogTest, CloseButtonSitsAtTheBackdropsWidthPlusTheSkinsOffset) {
  TPromptFrm prompt;
  EXPECT_EQ(prompt.CloseBut.Left(), 332);  // 373 - 41
  EXPECT_EQ(prompt.CloseBut.Top(), 1);
  EXPECT_EQ(prompt.CloseBut.Width(), 40);
  EXPECT_EQ(prompt.CloseBut.Height(), 30);
  // The close button's left is the backdrop width plus this offset, so 6 gives 373 + 6 = 379. The
  // fixture's destructor drops the changed skin.
  g_SkinControl->m_Header.close.statuspos.X = 6;
  // The place is taken when a dialog is built, so a new dialog is needed to see the changed
  // offset.
  TPromptFrm outside;
  EXPECT_EQ(outside.CloseBut.Left(), 379);
  EXPECT_GE(outside.CloseBut.Left(), outside.Width());
}

TEST_F(ShellDialogTest, PushButtonsLookHotWhenIdleAndPressedWhenDown) {
  TPromptFrm prompt;
  prompt.Show();
  hl::ProcessMessages();
  // The shipped skin: the back button's list "0,1,2" gives cells 1 and 2.
  EXPECT_EQ(prompt.PushUpCell(), 1);
  EXPECT_EQ(prompt.PushDownCell(), 2);
  EXPECT_TRUE(prompt.OKBut.ImgIcon != nullptr);  // the confirm icon
  // The sample point lies on the button face to the right of its text, so glyphs do not affect the
  // pixel.
  const int x = prompt.OKBut.Left() + 70, y = prompt.OKBut.Top() + 4;  // right of the caption
  auto pixel = [&] { return hl::PaintWindow(prompt).Canvas().Pixel(x, y); };
  const vcl::TColor idle = pixel();
  hl::MouseMove(prompt, x, y);
  hl::ProcessMessages();
  // Hovering leaves the pixel as it was, because the idle look already uses the up cell.
  EXPECT_EQ(pixel(), idle);
  hl::MouseDown(prompt, vcl::mbLeft, x, y);
  hl::ProcessMessages();
  // Pressing draws the down cell, so the pixel changes.
  EXPECT_NE(pixel(), idle);
  hl::MouseUp(prompt, vcl::mbLeft, x, y);
  hl::ProcessMessages();
  EXPECT_FALSE(prompt.Visible());  // OK hides it
}

TEST_F(ShellDialogTest, DraggingTheBackdropMovesTheDialog) {
  TPromptFrm prompt;
  prompt.Show();
  hl::ProcessMessages();
  const int left = prompt.Left(), top = prompt.Top();
  // The press lands on the backdrop, away from any button, and the two moves carry the dialog by
  // 40 and 20 pixels.
  hl::MouseDown(prompt, vcl::mbLeft, 200, 90);
  hl::MouseMove(prompt, 220, 100, vcl::TShiftState{vcl::ssLeft});
  hl::MouseMove(prompt, 240, 110, vcl::TShiftState{vcl::ssLeft});
  hl::MouseUp(prompt, vcl::mbLeft, 240, 110);
  hl::ProcessMessages();
  EXPECT_NE(std::pair(prompt.Left(), prompt.Top()), std::pair(left, top));
  // A press and release without a move only disarms the drag.
  hl::Click(prompt, 200, 90);
  EXPECT_EQ(prompt.OldMouseX, -1);
}

// ---- the main window's message box ----

namespace {

class PromptTest : public ShellDialogTest {
 protected:
  PromptTest() {
    // A Skiff script is written into the program folder before the main window is built, and the
    // link factory returns a TFakeSkiffLink that records into log.
    testsupport::WriteTextFile(folder.Path() + "/Skiff", "#!/bin/sh\n");
    TMainFrmOptions o;
    o.ProgramFolder = folder.Path();
    o.SkinFolder = ShippedSkin();
    o.LinkFactory = [this](IShellWindow&) { return std::unique_ptr<ISkiffLink>(new TFakeSkiffLink(log)); };
    o.OnFatal = [](const std::string&) {};
    frm = std::make_unique<TMainFrm>(std::move(o));
    // FormCreate is called by hand after construction, and the queue is then processed.
    frm->FormCreate();
    hl::ProcessMessages();
  }
  // The main window is destroyed first, while its link's log and the program folder still exist.
  ~PromptTest() override { frm.reset(); }

  testsupport::TTempProgramFolder folder;
  std::vector<std::string> log;
  std::unique_ptr<TMainFrm> frm;
};

}  // namespace

TEST_F(PromptTest, ASecondTextWhileThePromptShowsIsDroppedAfterOkTheNextShows) {
  frm->ShowPrompt("第一条");
  TPromptFrm* prompt = frm->PromptFrm();
  ASSERT_NE(prompt, nullptr);
  EXPECT_TRUE(prompt->Visible());
  EXPECT_EQ(prompt->RzLabel1.Caption(), "第一条");
  EXPECT_EQ(prompt->OwnerForm(), frm.get());
  // The box is still showing, so this text is dropped and the first stays.
  frm->ShowPrompt("第二条");
  EXPECT_EQ(prompt->ShowCaption(), "第一条");
  hl::Click(*prompt, prompt->OKBut.Left() + 10, prompt->OKBut.Top() + 10);
  hl::ProcessMessages();
  EXPECT_FALSE(prompt->Visible());
  frm->ShowPrompt("第三条");
  // The main window keeps one prompt object and shows it again instead of making a new one.
  EXPECT_EQ(frm->PromptFrm(), prompt);  // the one box of the run
  EXPECT_TRUE(prompt->Visible());
  EXPECT_EQ(prompt->ShowCaption(), "第三条");
}

namespace {

// The longest messages of the user's files show whole in the box, on at most its three lines.
TEST_F(PromptTest, TheLongestMessagesOfTheUsersFilesShowWhole) {
  // Each message joins shared text constants with the longest details they can carry.
  const std::string texts[] = {
      std::string(kHistorySaveFailedText) + "（没有写入文件夹的权限）。" + kKeptForNextSaveText,
      std::string(kFavoritesSaveFailedText) + "（文件超过了允许的大小）。" + kKeptForNextSaveText,
      std::string(kFavoritesDamagedText) + "读出了损坏处之前的 1234 项。原文件无法另存（没有写入文件夹的权限），不会被覆盖。",
      std::string(kFavoritesDamagedText) + "读出了损坏处之前的 1234 项。原文件另存为 Favorites.xml.bad。",
  };
  for (const std::string& text : texts) {
    SCOPED_TRACE(text);
    frm->ShowPrompt(text);
    TPromptFrm* prompt = frm->PromptFrm();
    ASSERT_NE(prompt, nullptr);
    // The wrapped lines, joined, must give back the whole text, so no characters are cut or left
    // out.
    const std::vector<std::string> lines = prompt->RzLabel1.Lines();
    EXPECT_LE(lines.size(), 3u);
    std::string shown;
    for (const std::string& line : lines) shown += line;
    EXPECT_EQ(shown, text);
    // Above the button.
    EXPECT_LE(prompt->RzLabel1.Top() + prompt->RzLabel1.Height(), prompt->OKBut.Top());
    // The box is closed after each check, because a text sent while it shows would be dropped.
    prompt->OKButClick();
    hl::ProcessMessages();
  }
}

}  // namespace
