// The tree view's headless model: nodes and moves, rows and hit tests, selection by both
// buttons, the automatic drag with its threshold, double clicks and the inline edit.
#include "VclTestSupport.h"

#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/Menus.h"

namespace vcltest {
namespace {

using namespace vcl;
namespace hl = vcl::headless;

// Folder rows of the favourites panel: 22-pixel rows and indent, no root lines, 16 x 16 images.
class TreeViewTest : public HeadlessTest {
 protected:
  // With the root hidden, top-level rows have no indent; FullExpand shows all four rows, A, A1, A2
  // and B, at y 0, 22, 44 and 66.
  TreeViewTest() {
    form.SetBounds(0, 0, 300, 300);
    tree.SetBounds(0, 0, 280, 200);
    tree.SetParent(&form);
    tree.SetIndent(22);
    tree.SetItemHeight(22);
    tree.SetShowRoot(false);
    tree.ShowLines = false;
    tree.RowSelect = true;
    tree.SetImages(&images);
    form.Show();
    a = tree.Items().AddChild(nullptr, "A");
    a1 = tree.Items().AddChild(a, "A1");
    a2 = tree.Items().AddChild(a, "A2");
    b = tree.Items().AddChild(nullptr, "B");
    tree.FullExpand();
  }
  std::string Shape() {
    // GetNext walks depth-first, each parent before its children, and one dot per level marks
    // depth, so "A .A1 .A2 B " puts A1 and A2 under A.
    std::string out;
    for (TTreeNode* n = tree.Items().GetFirstNode(); n; n = n->GetNext())
      out += std::string(size_t(n->Level()), '.') + n->Text() + " ";
    return out;
  }
  TForm form;
  TTreeView tree;
  TImageList images{16, 16};
  TTreeNode *a, *a1, *a2, *b;
};

TEST_F(TreeViewTest, NodesKnowTheirPlace) {
  EXPECT_EQ(Shape(), "A .A1 .A2 B ");
  EXPECT_EQ(tree.Items().Count(), 4);
  EXPECT_EQ(tree.Items().Item(2), a2);
  EXPECT_EQ(a2->Parent(), a);
  EXPECT_EQ(a2->Index(), 1);
  EXPECT_EQ(a1->GetNextSibling(), a2);
  EXPECT_EQ(a2->GetNextSibling(), nullptr);
  EXPECT_TRUE(a->IsAncestorOf(a2));
  EXPECT_FALSE(a2->IsAncestorOf(a));
  // Add appends a sibling of its argument, so A3 goes under A; Insert places the new node before
  // B, at index 1 among the roots.
  EXPECT_EQ(tree.Items().Add(a1, "A3")->Parent(), a);
  EXPECT_EQ(tree.Items().Insert(b, "Before B")->Index(), 1);
  EXPECT_EQ(Shape(), "A .A1 .A2 .A3 Before B B ");
}

TEST_F(TreeViewTest, MoveToEveryMode) {
  struct TCase {
    TNodeAttachMode mode;
    const char* shape;
  } cases[] = {
      {naAdd, "A .A2 B A1 "},
      {naAddFirst, "A1 A .A2 B "},
      {naAddChild, "A .A2 B .A1 "},
      {naAddChildFirst, "A .A2 B .A1 "},
      {naInsert, "A .A2 A1 B "},
  };
  // Each case rebuilds the tree and moves A1 relative to B; the two child modes give the same
  // shape because B has no children yet.
  for (const TCase& c : cases) {
    tree.Items().Clear();
    a = tree.Items().AddChild(nullptr, "A");
    a1 = tree.Items().AddChild(a, "A1");
    a2 = tree.Items().AddChild(a, "A2");
    b = tree.Items().AddChild(nullptr, "B");
    a1->MoveTo(b, c.mode);
    EXPECT_EQ(Shape(), c.shape) << c.mode;
  }
  // Moving a node under its own descendant, or before itself, changes nothing, so the shape stays
  // that of the last case, naInsert.
  a->MoveTo(a2, naAddChild);  // into itself: nothing
  a->MoveTo(a, naInsert);
  EXPECT_EQ(Shape(), "A .A2 A1 B ");
  // A nil target with naAdd appends A2 as the last root.
  a2->MoveTo(nullptr, naAdd);
  EXPECT_EQ(Shape(), "A A1 B A2 ");
}

TEST_F(TreeViewTest, DeleteTakesTheSubtreeAndTheSelectionWithIt) {
  tree.SetSelected(a2);
  // A2 was selected inside the deleted subtree, so the selection is cleared along with it.
  a->Delete();
  EXPECT_EQ(tree.Selected(), nullptr);
  EXPECT_EQ(Shape(), "B ");
  tree.SetSelected(b);
  tree.Items().Clear();
  EXPECT_EQ(tree.Selected(), nullptr);
  EXPECT_EQ(tree.Items().Count(), 0);
}

TEST_F(TreeViewTest, RowsAndHitTests) {
  // Row 0 "A" at level 0: no indent, icon 0..17, text from 18. Row 1 "A1": indent 0..21.
  const int textEnd = 18 + form.Canvas()->TextWidth("A") + 4;
  struct TCase {
    int x, y;
    TTreeNode* node;
    THitTests hit;
  } cases[] = {
      {5, 5, a, {htOnItem, htOnIcon}},
      {20, 5, a, {htOnItem, htOnLabel}},
      {textEnd + 30, 5, a, {htOnRight}},
      {10, 22 + 5, a1, {htOnIndent}},
      {25, 22 + 5, a1, {htOnItem, htOnIcon}},
      {5, 3 * 22 + 5, b, {htOnItem, htOnIcon}},
      {5, 4 * 22 + 1, nullptr, {htNowhere}},
      {5, 199, nullptr, {htNowhere}},
      {-1, 5, nullptr, {htToLeft}},
      {5, 200, nullptr, {htBelow}},
  };
  // y 89 lies below the last row but inside the 200-pixel control, giving htNowhere; y 200 is
  // already outside, giving htBelow.
  for (const TCase& c : cases) {
    EXPECT_EQ(tree.GetNodeAt(c.x, c.y), c.node) << c.x << "," << c.y;
    EXPECT_EQ(tree.GetHitTestInfoAt(c.x, c.y).Bits, c.hit.Bits) << c.x << "," << c.y;
  }
  // With false the rect spans the whole row width, 0 to 280, rather than just the label.
  EXPECT_EQ(a1->DisplayRect(false), (TRect{0, 22, 280, 44}));
  // Collapsing A moves B up to row 1, and the hidden A1 has no row at all.
  a->Collapse(false);
  EXPECT_EQ(tree.GetNodeAt(5, 22 + 5), b);
  EXPECT_TRUE(a1->DisplayRect(false).IsEmpty());
}

class TRecordingMenu : public TPopupMenu {
 public:
  explicit TRecordingMenu(TTreeView& tree) : tree_(tree) {}
  // Popup records the selection at the moment the menu would open, proving the right press
  // selected first.
  void Popup(int, int) override { selectedAtPopup = tree_.Selected(); }
  TTreeNode* selectedAtPopup = nullptr;

 private:
  TTreeView& tree_;
};

TEST_F(TreeViewTest, BothButtonsSelectAndTheRightOneBeforeThePopup) {
  TRecordingMenu menu(tree);
  tree.SetPopupMenu(&menu);
  std::vector<TTreeNode*> changes;
  tree.OnChange = [&](TObject*, TTreeNode* n) { changes.push_back(n); };
  hl::Click(form, 30, 22 + 5);
  EXPECT_EQ(tree.Selected(), a1);
  hl::Click(form, 30, 3 * 22 + 5, mbRight);
  EXPECT_EQ(menu.selectedAtPopup, b);
  // OnChange fires once for each real change; the click at 150 hits no row and adds none.
  EXPECT_EQ(changes, (std::vector<TTreeNode*>{a1, b}));
  hl::Click(form, 30, 150);  // below the rows: the selection stays
  EXPECT_EQ(tree.Selected(), b);
}

TEST_F(TreeViewTest, DoubleClickFiresOnceAndAnEditItStartsOutlivesItsPress) {
  int dbl = 0;
  tree.OnDblClick = [&](TObject*) {
    ++dbl;
    tree.Selected()->EditText();
  };
  // The first press selects A1, so Selected() in the handler is not null when it starts the edit.
  hl::DoubleClick(form, 30, 22 + 5);
  EXPECT_EQ(dbl, 1);
  EXPECT_EQ(tree.Selected(), a1);
  EXPECT_TRUE(tree.IsEditing());
  hl::Click(form, 30, 3 * 22 + 5);  // a press elsewhere accepts it
  EXPECT_FALSE(tree.IsEditing());
}

TEST_F(TreeViewTest, AutomaticDragStartsPastFivePixelsAndDropsWhereAccepted) {
  tree.DragMode = dmAutomatic;
  Log log;
  bool accept = true;
  tree.OnDragOver = [&](TObject* s, TObject* src, int x, int y, TDragState, bool& ok) {
    EXPECT_EQ(s, &tree);
    EXPECT_EQ(src, &tree);
    log.push_back("over " + std::to_string(x) + "," + std::to_string(y));
    ok = accept;
  };
  tree.OnDragDrop = [&](TObject*, TObject*, int x, int y) {
    log.push_back("drop " + std::to_string(x) + "," + std::to_string(y) + " " + tree.Selected()->Text());
  };
  hl::MouseDown(form, mbLeft, 30, 22 + 5);
  hl::MouseMove(form, 35, 22 + 5, {ssLeft});  // 5 pixels: not yet
  EXPECT_FALSE(tree.Dragging());
  // B's row is far past the threshold, so the drag starts; the tree sits at the form's origin, so
  // OnDragOver reports the same coordinates.
  hl::MouseMove(form, 30, 3 * 22 + 5, {ssLeft});
  EXPECT_TRUE(tree.Dragging());
  // The release over an accepted spot calls OnDragDrop, and the selection is still the pressed A1.
  hl::MouseUp(form, mbLeft, 30, 3 * 22 + 6);
  EXPECT_EQ(log, (Log{"over 30,71", "over 30,72", "drop 30,72 A1"}));
  EXPECT_FALSE(tree.Dragging());

  log.clear();
  accept = false;
  hl::MouseDown(form, mbLeft, 30, 22 + 5);
  hl::MouseMove(form, 30, 60, {ssLeft});
  hl::MouseUp(form, mbLeft, 30, 60);
  // Refused: OnDragOver runs for the move and again at the release, and no drop follows.
  EXPECT_EQ(log, (Log{"over 30,60", "over 30,60"}));

  // Manual mode, or a press below the rows: no drag at all.
  log.clear();
  // A press that hits no row starts no drag, however far the mouse then moves.
  hl::MouseDown(form, mbLeft, 30, 150);
  hl::MouseMove(form, 30, 20, {ssLeft});
  hl::MouseUp(form, mbLeft, 30, 20);
  tree.DragMode = dmManual;
  hl::MouseDown(form, mbLeft, 30, 5);
  hl::MouseMove(form, 30, 60, {ssLeft});
  hl::MouseUp(form, mbLeft, 30, 60);
  EXPECT_TRUE(log.empty());
}

TEST_F(TreeViewTest, InlineEditAcceptedWithReturnCancelledWithEscape) {
  Log log;
  tree.OnEdited = [&](TObject*, TTreeNode* n, std::string& s) {
    log.push_back("edited " + n->Text() + " -> " + s);
    if (s == "shout") s = "SHOUT";
  };
  tree.OnCancelEdit = [&](TObject*, TTreeNode* n) { log.push_back("cancel " + n->Text()); };
  hl::Click(form, 30, 22 + 5);
  ASSERT_TRUE(a1->EditText());
  EXPECT_EQ(tree.EditingText(), "A1");
  // The edit starts with "A1"; after the edits OnEdited receives "shout", and its rewrite of s
  // becomes the node's text.
  hl::PressKey(form, VK_BACK);
  hl::PressKey(form, VK_BACK);
  hl::TypeText(form, "shout");
  hl::PressKey(form, VK_RETURN);
  EXPECT_EQ(a1->Text(), "SHOUT");
  ASSERT_TRUE(a2->EditText());
  hl::TypeText(form, "x");
  // Escape calls OnCancelEdit and keeps the old text.
  hl::PressKey(form, VK_ESCAPE);
  EXPECT_EQ(a2->Text(), "A2");
  EXPECT_EQ(log, (Log{"edited A1 -> shout", "cancel A2"}));
  EXPECT_FALSE(tree.IsEditing());

  // A handler that deletes the edited node: nothing touches it afterwards.
  tree.OnEdited = [&](TObject*, TTreeNode* n, std::string&) { n->Delete(); };
  ASSERT_TRUE(b->EditText());
  hl::PressKey(form, VK_RETURN);
  EXPECT_EQ(Shape(), "A .SHOUT .A2 ");
  tree.ReadOnly = true;
  // ReadOnly makes EditText refuse without starting an edit.
  EXPECT_FALSE(a->EditText());
}

TEST_F(TreeViewTest, PaintShowsTheSelectedRowAcrossTheWidth) {
  tree.SetSelected(a1);
  TBitmap pic = hl::PaintWindow(form);
  // Row select: the highlight reaches the right edge of the second row, not the first.
  EXPECT_EQ(pic.Canvas().Pixel(270, 22 + 2), ColorToRGB(clHighlight));
  EXPECT_NE(pic.Canvas().Pixel(270, 2), ColorToRGB(clHighlight));
}

}  // namespace
}  // namespace vcltest
