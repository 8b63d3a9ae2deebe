// The tree view: TTreeNode, TTreeNodes and TTreeView on the native-control seam.
//
// The control keeps the whole model (nodes, selection, expansion, the inline edit, the rows'
// geometry, the drag) and the headless backend uses it as it stands: rows are ItemHeight high in
// pre-order over the expanded nodes, a node's indent is Indent per level (one more with
// ShowRoot), then its image, then its text. Under GTK the same model is mirrored into a
// GtkTreeView over a GtkTreeStore (ComCtrlsGtk.cpp); the widget's presses, moves and releases
// come back to the same handlers, so selection, drags and the popup menu are decided here, never
// by GTK (no GTK reorder, no GTK drag-and-drop, no GTK selection). Window thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/vcl/Menus.h"
#include "platform/vcl/NativeControl.h"

namespace vcl {

class TTreeView;
class TTreeNodes;

enum TNodeAttachMode { naAdd, naAddFirst, naAddChild, naAddChildFirst, naInsert };

enum THitTest : std::uint16_t {
  htAbove, htBelow, htNowhere, htOnItem, htOnButton, htOnIcon, htOnIndent, htOnLabel, htOnRight, htToLeft, htToRight
};
struct THitTests {
  std::uint16_t Bits = 0;
  constexpr THitTests() = default;
  constexpr THitTests(std::initializer_list<THitTest> tests) {
    for (auto t : tests) Bits |= std::uint16_t(1u << t);
  }
  constexpr bool Contains(THitTest t) const { return Bits & (1u << t); }
  friend constexpr bool operator==(THitTests, THitTests) = default;
};

enum TDragMode { dmManual, dmAutomatic };
enum TDragState { dsDragEnter, dsDragLeave, dsDragMove };

using TDragOverEvent = std::function<void(TObject* Sender, TObject* Source, int X, int Y, TDragState State, bool& Accept)>;
using TDragDropEvent = std::function<void(TObject* Sender, TObject* Source, int X, int Y)>;
class TTreeNode;
using TTVEditedEvent = std::function<void(TObject* Sender, TTreeNode* Node, std::string& S)>;
using TTVChangedEvent = std::function<void(TObject* Sender, TTreeNode* Node)>;

// ---- TTreeNode ---------------------------------------------------------------------------------

class TTreeNode {
 public:
  TTreeNode(const TTreeNode&) = delete;
  TTreeNode& operator=(const TTreeNode&) = delete;

  const std::string& Text() const { return text_; }
  void SetText(std::string_view text);
  void* Data = nullptr;
  std::intptr_t IntData() const { return reinterpret_cast<std::intptr_t>(Data); }
  int ImageIndex() const { return imageIndex_; }
  void SetImageIndex(int i);
  int SelectedIndex() const { return selectedIndex_; }
  void SetSelectedIndex(int i);

  TTreeNode* Parent() const { return parent_; }
  int Count() const { return int(children_.size()); }
  TTreeNode* Item(int i) const { return children_.at(size_t(i)).get(); }
  bool HasChildren() const { return !children_.empty(); }
  int Level() const;
  int Index() const;  // among its siblings
  TTreeNode* GetFirstChild() const { return children_.empty() ? nullptr : children_.front().get(); }
  TTreeNode* GetNextSibling() const;
  TTreeNode* GetPrevSibling() const;
  // The next node in pre-order over the whole tree.
  TTreeNode* GetNext() const;
  // Whether this node is `node` or an ancestor of it.
  bool IsAncestorOf(const TTreeNode* node) const;

  bool Expanded() const { return expanded_; }
  void Expand(bool recursive);
  void Collapse(bool recursive);
  bool Selected() const;
  bool Focused() const { return Selected(); }

  // Frees the node and everything below it.
  void Delete();
  // naAdd / naAddFirst: last / first sibling of dest; naAddChild / naAddChildFirst: last / first
  // child of dest; naInsert: just before dest. A null dest with naAdd makes it the last root
  // node. Moving a node into itself or below itself does nothing.
  void MoveTo(TTreeNode* dest, TNodeAttachMode mode);
  // Starts the inline edit of this node; false when the view is read-only.
  bool EditText();
  // The row's rectangle in the view's client coordinates (empty when not on a shown row);
  // textOnly: the text's part alone.
  TRect DisplayRect(bool textOnly) const;

  TTreeView* TreeView() const { return view_; }

 private:
  friend class TTreeNodes;
  friend class TTreeView;
  explicit TTreeNode(TTreeView* view) : view_(view) {}
  std::vector<std::unique_ptr<TTreeNode>>& Siblings() const;

  TTreeView* view_;
  TTreeNode* parent_ = nullptr;
  std::vector<std::unique_ptr<TTreeNode>> children_;
  std::string text_;
  int imageIndex_ = -1, selectedIndex_ = -1;
  bool expanded_ = false;
};

// ---- TTreeNodes --------------------------------------------------------------------------------

class TTreeNodes {
 public:
  // All nodes at every depth.
  int Count() const;
  // The index-th node in pre-order.
  TTreeNode* Item(int index) const;
  TTreeNode* GetFirstNode() const;
  int RootCount() const { return int(roots_.size()); }
  TTreeNode* Root(int i) const { return roots_.at(size_t(i)).get(); }

  // A node after the last sibling of `sibling` (a root node when sibling is null).
  TTreeNode* Add(TTreeNode* sibling, std::string_view text);
  TTreeNode* AddObject(TTreeNode* sibling, std::string_view text, void* data);
  // The last child of parent (a root node when parent is null).
  TTreeNode* AddChild(TTreeNode* parent, std::string_view text);
  TTreeNode* AddChildObject(TTreeNode* parent, std::string_view text, void* data);
  // Before `sibling` (at the end of the roots when null).
  TTreeNode* Insert(TTreeNode* sibling, std::string_view text);
  void Delete(TTreeNode* node);
  void Clear();
  // Changes between the two reach the native side once, at EndUpdate.
  void BeginUpdate();
  void EndUpdate();

 private:
  friend class TTreeView;
  friend class TTreeNode;
  explicit TTreeNodes(TTreeView& view) : view_(view) {}
  TTreeNode* Place(TTreeNode* parent, size_t at, std::string_view text, void* data);
  TTreeView& view_;
  std::vector<std::unique_ptr<TTreeNode>> roots_;
  int updating_ = 0;
};

// ---- TTreeView ---------------------------------------------------------------------------------

class TTreeView : public TNativeControl {
 public:
  TTreeView();
  ~TTreeView() override;

  TTreeNodes& Items() { return items_; }
  const TTreeNodes& Items() const { return items_; }
  TTreeNode* Selected() const { return selected_; }
  void SetSelected(TTreeNode* node);
  void FullExpand();
  void FullCollapse();

  // The node of the row at (x, y), wherever on the row; null below the rows or outside.
  TTreeNode* GetNodeAt(int x, int y) const;
  THitTests GetHitTestInfoAt(int x, int y) const;

  // geometry and look
  int Indent() const { return indent_; }
  void SetIndent(int v);
  int ItemHeight() const { return itemHeight_; }
  void SetItemHeight(int v);
  bool RowSelect = false;
  bool ShowLines = true;
  bool ShowButtons = true;
  bool HotTrack = false;
  bool ShowRoot() const { return showRoot_; }
  void SetShowRoot(bool v);
  bool ReadOnly = false;
  TImageList* Images() const { return images_; }
  void SetImages(TImageList* images);
  // The first row shown (vertical scrolling, in rows).
  int TopRow() const { return topRow_; }
  void SetTopRow(int row);

  // drags: with dmAutomatic a left press on a node and a move of more than 5 pixels with the
  // button held starts one; OnDragOver decides whether a release there drops (OnDragDrop).
  TDragMode DragMode = dmManual;
  bool Dragging() const { return dragging_; }
  TDragOverEvent OnDragOver;
  TDragDropEvent OnDragDrop;
  TTVChangedEvent OnChange;  // the selection moved

  // the inline edit
  bool IsEditing() const { return editing_ != nullptr; }
  TTreeNode* EditingNode() const { return editing_; }
  const std::string& EditingText() const { return editText_; }
  void SetEditingText(std::string_view text);
  // Ends the edit: accepted, OnEdited may change the text, which the node then takes; otherwise
  // OnCancelEdit.
  void EndEdit(bool accept);
  TTVEditedEvent OnEdited;
  TTVChangedEvent OnCancelEdit;

  // The rows as shown: pre-order over expanded nodes.
  std::vector<TTreeNode*> VisibleRows() const;
  bool CanFocus() const override { return Enabled() && Visible(); }

  // ---- backends ----
  // Hooks the native side sets (its pointer input goes to the form's dispatcher, as every
  // control's does): the node at a point as the widget sees it.
  std::function<TTreeNode*(int x, int y)> NativeNodeAt;
  // Called after every model change that the native side must show (coalesced by BeginUpdate).
  std::function<void()> NativeModelChanged;
  std::function<void()> NativeSelectionChanged;
  std::function<void(TTreeNode*)> NativeBeginEdit;
  std::function<void()> NativeEndEdit;

 protected:
  void Paint() override;
  void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
  void MouseMove(TShiftState shift, int x, int y) override;
  void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;
  void KeyDown(std::uint16_t& key, TShiftState shift) override;
  void KeyPress(char32_t& key) override;
  void FontChanged() override;  // the native rows and the inline edit take it too

 private:
  friend class TTreeNode;
  friend class TTreeNodes;
  void Changed();
  void Forget(TTreeNode* node);  // the node and its subtree are going
  int TextWidth(const TTreeNode& node) const;
  int RowOf(const TTreeNode* node) const;
  int IndentOf(const TTreeNode& node) const;
  int ImageWidth() const;

  TTreeNodes items_{*this};
  TTreeNode* selected_ = nullptr;
  TTreeNode* editing_ = nullptr;
  std::string editText_;
  TTreeNode* hot_ = nullptr;
  TImageList* images_ = nullptr;
  int indent_ = 19;
  int itemHeight_ = 18;
  bool showRoot_ = true;
  int topRow_ = 0;
  // the drag
  TTreeNode* pressed_ = nullptr;
  TPoint pressAt_;
  bool dragging_ = false;
  bool dropAccepted_ = false;
};

}  // namespace vcl
