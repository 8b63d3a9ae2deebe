// The tree view on a real GtkTreeView, driven by real input: rows where the model has them,
// double click, drag and drop decided by the model, and the inline edit ended by Return and
// by Escape.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "XTools.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/Forms.h"

namespace {

using namespace vcl;
using xtest::PumpFor;
using xtest::PumpUntil;
using xtest::TXdotool;

// Formats a point as the "X Y" pair that xdotool's mousemove takes.
std::string At(TPoint p) { return std::to_string(p.X) + " " + std::to_string(p.Y); }

// Each test gets a fresh application and a 320x260 form. The form holds a 280x200 tree: A with
// children A1 and A2, then B, fully expanded, with no root lines and 22-pixel rows, so row n spans
// y = n*22 to n*22+21.
class TreeViewWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display";
    app = std::make_unique<TApplication>(TBackendKind::Gtk);
    form = std::make_unique<TForm>();
    form->SetBounds(200, 150, 320, 260);
    tree = &form->Make<TTreeView>();
    tree->SetBounds(10, 10, 280, 200);
    tree->SetIndent(22);
    tree->SetItemHeight(22);
    tree->SetShowRoot(false);
    tree->ShowLines = false;
    tree->RowSelect = true;
    a = tree->Items().AddChild(nullptr, "A");
    a1 = tree->Items().AddChild(a, "A1");
    a2 = tree->Items().AddChild(a, "A2");
    b = tree->Items().AddChild(nullptr, "B");
    tree->FullExpand();
    form->Show();
    // Waits for the native widget to exist, then pumps another 400 ms so it is shown and laid out
    // before any input is aimed at it.
    ASSERT_TRUE(PumpUntil(*app, [&] { return tree->Widget() != nullptr; }));
    PumpFor(*app, 400);
  }
  // Destroys the form while the application and its backend still exist.
  void TearDown() override {
    form.reset();
    app.reset();
  }
  // The middle of a row's text, on the screen.
  TPoint Row(int row, int x = 40) { return tree->ClientToScreen({x, row * 22 + 11}); }

  std::unique_ptr<TApplication> app;
  std::unique_ptr<TForm> form;
  TTreeView* tree = nullptr;
  TTreeNode *a = nullptr, *a1 = nullptr, *a2 = nullptr, *b = nullptr;
};

// Row n is centred at y = n*22+11. So 11 is A, 33 is A1, 55 is A2, 77 is B, and 99 lies below the
// last row, where no node is.
TEST_F(TreeViewWindowTest, RowsLieWhereTheModelPutsThem) {
  struct TCase {
    int y;
    TTreeNode* node;
  } cases[] = {{11, a}, {22 + 11, a1}, {2 * 22 + 11, a2}, {3 * 22 + 11, b}, {4 * 22 + 11, nullptr}};
  for (const TCase& c : cases) EXPECT_EQ(tree->GetNodeAt(40, c.y), c.node) << c.y;
}

TEST_F(TreeViewWindowTest, DoubleClickSelectsAndFiresOnce) {
  int dbl = 0;
  tree->OnDblClick = [&](TObject*) { ++dbl; };
  // Two clicks 80 ms apart on A1's row, close enough together to count as one double click.
  TXdotool x("mousemove " + At(Row(1)) + " click --repeat 2 --delay 80 1");
  ASSERT_TRUE(PumpUntil(*app, [&] { return x.Done() && dbl >= 1; })) << dbl;
  // Extra pumping lets a late, duplicate double-click event arrive before the count is checked.
  PumpFor(*app, 200);
  EXPECT_EQ(dbl, 1);
  EXPECT_EQ(tree->Selected(), a1);
}

TEST_F(TreeViewWindowTest, DragEndsInTheModelsDrop) {
  // dmAutomatic starts a drag from a plain press. OnDragOver accepts everywhere, so the outcome is
  // decided only by OnDragDrop.
  tree->DragMode = dmAutomatic;
  std::vector<std::string> drops;
  tree->OnDragOver = [](TObject*, TObject*, int, int, TDragState, bool& ok) { ok = true; };
  // Moves the selected node under the node at the drop point (or to the top level when there is
  // none) and logs the pair.
  tree->OnDragDrop = [&](TObject*, TObject*, int x, int y) {
    TTreeNode* target = tree->GetNodeAt(x, y);
    drops.push_back(tree->Selected()->Text() + " onto " + (target ? target->Text() : "-"));
    tree->Selected()->MoveTo(target, naAddChild);
  };
  const TPoint from = Row(2), to = Row(3);
  // Presses on A2 and moves 8 pixels down to start the drag, then moves over B and releases. The
  // sleeps give the loop time to see each step.
  TXdotool x("mousemove " + At(from) + " mousedown 1 mousemove " + std::to_string(from.X) + " " +
             std::to_string(from.Y + 8) + " sleep 0.1 mousemove " + At(to) + " sleep 0.1 mouseup 1");
  ASSERT_TRUE(PumpUntil(*app, [&] { return x.Done() && !drops.empty(); }));
  EXPECT_EQ(drops, (std::vector<std::string>{"A2 onto B"}));
  // With A2 now under B, the visible rows read A, A1, B, so B sits at row 2, y = 55.
  EXPECT_EQ(a2->Parent(), b);
  PumpFor(*app, 200);
  EXPECT_EQ(tree->GetNodeAt(40, 2 * 22 + 11), b);  // the widget shows the move too
}

TEST_F(TreeViewWindowTest, InlineEditEndsWithReturnAndWithEscape) {
  std::vector<std::string> log;
  tree->OnEdited = [&](TObject*, TTreeNode* n, std::string& s) { log.push_back(n->Text() + " -> " + s); };
  tree->OnCancelEdit = [&](TObject*, TTreeNode* n) { log.push_back("cancel " + n->Text()); };
  // EditText opens the inline editor on A1. The pause lets the entry take focus before xdotool
  // types.
  ASSERT_TRUE(a1->EditText());
  PumpFor(*app, 300);
  {
    TXdotool x("type --delay 40 renamed");
    ASSERT_TRUE(PumpUntil(*app, [&] { return x.Done(); }));
  }
  {
    TXdotool x("key Return");
    // Return commits the edit: OnEdited logs the typed text, and the node takes it.
    ASSERT_TRUE(PumpUntil(*app, [&] { return x.Done() && !log.empty(); }));
  }
  EXPECT_EQ(a1->Text(), "renamed");
  ASSERT_TRUE(b->EditText());
  PumpFor(*app, 300);
  {
    TXdotool x("type --delay 40 zz");  // replaces the chosen text
    ASSERT_TRUE(PumpUntil(*app, [&] { return x.Done(); }));
  }
  {
    TXdotool x("key Escape");
    // Escape cancels the edit: OnCancelEdit brings the log to two entries, and B keeps its text.
    ASSERT_TRUE(PumpUntil(*app, [&] { return x.Done() && log.size() == 2; }));
  }
  EXPECT_EQ(b->Text(), "B");
  EXPECT_EQ(log, (std::vector<std::string>{"A1 -> renamed", "cancel B"}));
  // Neither way of ending leaves an editor open.
  EXPECT_FALSE(tree->IsEditing());
}

}  // namespace
