/*
 * A tree view whose nodes own their children through unique pointers, the roots being held by the
 * view's TTreeNodes. Every change to a node or a view setting funnels into TTreeView::Changed,
 * which BeginUpdate and EndUpdate hold back, and which keeps the scroll row in range, tells the
 * native widget through NativeModelChanged and repaints. The view keeps raw pointers to the
 * selected, hot, pressed and edited nodes, and Forget clears them before a node goes. Hit tests,
 * arrow keys and the headless painting all work from the flattened list of visible rows, while the
 * Native hooks let the GTK widget take over hit testing and editing.
 */
#include "platform/vcl/ComCtrls.h"

#include <algorithm>
#include <cstdlib>

#include "platform/rtl/Strings.h"

namespace vcl {

namespace {

constexpr int kDragThreshold = 5;  // pixels the pointer moves with the button held before a drag
constexpr int kTextPadding = 2;    // on each side of a node's text

}  // namespace

namespace detail {
// The GTK side (ComCtrlsGtk.cpp): a GtkTreeView showing the model.
void* MakeTreeWidget(TTreeView& view);
}  // namespace detail

// ---- TTreeNode -------------------------------------------------------------------------------

void TTreeNode::SetText(std::string_view text) {
  text_ = text;
  // Each setter reports to the view at once; a batch of changes goes between BeginUpdate and
  // EndUpdate so the view redraws once.
  view_->Changed();
}

void TTreeNode::SetImageIndex(int i) {
  imageIndex_ = i;
  view_->Changed();
}

void TTreeNode::SetSelectedIndex(int i) {
  selectedIndex_ = i;
  view_->Changed();
}

std::vector<std::unique_ptr<TTreeNode>>& TTreeNode::Siblings() const {
  // A top-level node has no parent_, so its list is the view's roots.
  return parent_ ? parent_->children_ : view_->items_.roots_;
}

int TTreeNode::Level() const {
  int level = 0;
  // Counts the parents up to a root: a root is level 0 and its child is level 1.
  for (const TTreeNode* p = parent_; p; p = p->parent_) ++level;
  return level;
}

int TTreeNode::Index() const {
  const auto& list = Siblings();
  for (size_t i = 0; i < list.size(); ++i)
    if (list[i].get() == this) return int(i);
  return -1;
}

TTreeNode* TTreeNode::GetNextSibling() const {
  const auto& list = Siblings();
  const int i = Index();
  return i >= 0 && size_t(i) + 1 < list.size() ? list[size_t(i) + 1].get() : nullptr;
}

TTreeNode* TTreeNode::GetPrevSibling() const {
  const int i = Index();
  return i > 0 ? Siblings()[size_t(i) - 1].get() : nullptr;
}

TTreeNode* TTreeNode::GetNext() const {
  // Pre-order: the first child, else the next sibling of this node or of the nearest ancestor that
  // has one; collapsed subtrees are walked too, which Count and Item rely on.
  if (!children_.empty()) return children_.front().get();
  for (const TTreeNode* n = this; n; n = n->parent_)
    if (TTreeNode* s = n->GetNextSibling()) return s;
  return nullptr;
}

bool TTreeNode::IsAncestorOf(const TTreeNode* node) const {
  // The walk starts at node itself, so a node counts as its own ancestor, which MoveTo and Forget
  // rely on.
  for (; node; node = node->parent_)
    if (node == this) return true;
  return false;
}

void TTreeNode::Expand(bool recursive) {
  expanded_ = true;
  // A recursive call runs Changed once per node; FullExpand and FullCollapse wrap it in an update
  // so the view redraws once.
  if (recursive)
    for (auto& c : children_) c->Expand(true);
  view_->Changed();
}

void TTreeNode::Collapse(bool recursive) {
  expanded_ = false;
  if (recursive)
    for (auto& c : children_) c->Collapse(true);
  view_->Changed();
}

bool TTreeNode::Selected() const { return view_->selected_ == this; }

void TTreeNode::Delete() { view_->items_.Delete(this); }

void TTreeNode::MoveTo(TTreeNode* dest, TNodeAttachMode mode) {
  // A node cannot move onto itself, into its own subtree or into another view; such calls do
  // nothing.
  if (dest == this || (dest && IsAncestorOf(dest))) return;
  if (dest && dest->view_ != view_) return;
  TTreeNode* newParent;
  size_t at;
  if (!dest) {
    newParent = nullptr;
    // With no destination the node becomes a root, placed first or last.
    at = mode == naAddFirst || mode == naAddChildFirst ? 0 : view_->items_.roots_.size();
  } else if (mode == naAddChild || mode == naAddChildFirst) {
    newParent = dest;
    at = mode == naAddChildFirst ? 0 : dest->children_.size();
  } else {
    newParent = dest->parent_;
    // The sibling modes place it in dest's list: naAddFirst at the front, naInsert at dest's
    // place, and any other mode at the end.
    at = mode == naAddFirst ? 0 : mode == naInsert ? size_t(dest->Index()) : dest->Siblings().size();
  }
  auto& from = Siblings();
  const size_t was = size_t(Index());
  std::unique_ptr<TTreeNode> self = std::move(from[was]);
  from.erase(from.begin() + ptrdiff_t(was));
  auto& to = newParent ? newParent->children_ : view_->items_.roots_;
  // For siblings A, B, C, moving A before C gives at 2; the erase leaves B, C, so at drops to 1
  // and the result is B, A, C.
  if (&to == &from && was < at) --at;  // taken out before the place it goes to
  parent_ = newParent;
  to.insert(to.begin() + ptrdiff_t(std::min(at, to.size())), std::move(self));
  view_->Changed();
}

bool TTreeNode::EditText() {
  if (view_->ReadOnly) return false;
  // Only one node is edited at a time, so an edit already running is cancelled first
  // (OnCancelEdit).
  if (view_->editing_) view_->EndEdit(false);
  view_->editing_ = this;
  view_->editText_ = text_;
  // With the native hook the widget's own entry does the typing; without it KeyDown and KeyPress
  // build editText_.
  if (view_->NativeBeginEdit) view_->NativeBeginEdit(this);
  view_->Invalidate();
  return true;
}

TRect TTreeNode::DisplayRect(bool textOnly) const {
  const int row = view_->RowOf(this);
  // A node inside a collapsed subtree has no row and gets an empty rectangle; a row above topRow_
  // gets a negative top.
  if (row < 0) return {};
  const int top = (row - view_->topRow_) * view_->itemHeight_;
  if (!textOnly) return {0, top, view_->Width(), top + view_->itemHeight_};
  // With indent 20, a level-1 node, showRoot and 16-pixel images, the label starts at 40 + 18 =
  // 58.
  const int left = view_->IndentOf(*this) + view_->ImageWidth();
  return {left, top, left + view_->TextWidth(*this), top + view_->itemHeight_};
}

// ---- TTreeNodes ------------------------------------------------------------------------------

int TTreeNodes::Count() const {
  int n = 0;
  // Counts every node, collapsed or not, by walking GetNext.
  for (TTreeNode* p = GetFirstNode(); p; p = p->GetNext()) ++n;
  return n;
}

TTreeNode* TTreeNodes::Item(int index) const {
  TTreeNode* p = GetFirstNode();
  for (int i = 0; p && i < index; ++i) p = p->GetNext();
  // The index is in pre-order; a negative index or one past the last node gives null.
  return index >= 0 ? p : nullptr;
}

TTreeNode* TTreeNodes::GetFirstNode() const { return roots_.empty() ? nullptr : roots_.front().get(); }

TTreeNode* TTreeNodes::Place(TTreeNode* parent, size_t at, std::string_view text, void* data) {
  auto& list = parent ? parent->children_ : roots_;
  std::unique_ptr<TTreeNode> node(new TTreeNode(&view_));
  node->parent_ = parent;
  node->text_ = text;
  node->Data = data;
  TTreeNode* raw = node.get();
  // at is clamped, so a position past the end appends.
  list.insert(list.begin() + ptrdiff_t(std::min(at, list.size())), std::move(node));
  view_.Changed();
  return raw;
}

TTreeNode* TTreeNodes::Add(TTreeNode* sibling, std::string_view text) { return AddObject(sibling, text, nullptr); }

TTreeNode* TTreeNodes::AddObject(TTreeNode* sibling, std::string_view text, void* data) {
  // The new node goes last among the sibling's siblings; a null sibling adds a root.
  TTreeNode* parent = sibling ? sibling->parent_ : nullptr;
  return Place(parent, (parent ? parent->children_ : roots_).size(), text, data);
}

TTreeNode* TTreeNodes::AddChild(TTreeNode* parent, std::string_view text) { return AddChildObject(parent, text, nullptr); }

TTreeNode* TTreeNodes::AddChildObject(TTreeNode* parent, std::string_view text, void* data) {
  return Place(parent, (parent ? parent->children_ : roots_).size(), text, data);
}

TTreeNode* TTreeNodes::Insert(TTreeNode* sibling, std::string_view text) {
  if (!sibling) return Place(nullptr, roots_.size(), text, nullptr);
  // The new node takes the sibling's place, and the sibling moves one on.
  return Place(sibling->parent_, size_t(sibling->Index()), text, nullptr);
}

void TTreeNodes::Delete(TTreeNode* node) {
  if (!node) return;
  // Forget runs before the erase frees the subtree, so no pointer the view keeps outlives it.
  view_.Forget(node);
  auto& list = node->Siblings();
  const int i = node->Index();
  if (i >= 0) list.erase(list.begin() + i);
  view_.Changed();
}

void TTreeNodes::Clear() {
  if (roots_.empty()) return;
  // A null node makes Forget drop every pointer the view keeps.
  view_.Forget(nullptr);
  roots_.clear();
  view_.Changed();
}

void TTreeNodes::BeginUpdate() { ++updating_; }

void TTreeNodes::EndUpdate() {
  // Updates nest, and only the outermost EndUpdate redraws; an unmatched EndUpdate does nothing.
  if (updating_ > 0 && --updating_ == 0) view_.Changed();
}

// ---- TTreeView -------------------------------------------------------------------------------

TTreeView::TTreeView() {
  SetColor(clWindow);
  ControlStyle().Include(csDoubleClicks);
  OnCreateWidget = [this] { return detail::MakeTreeWidget(*this); };
}

TTreeView::~TTreeView() {
  // The widget goes first, while the model it shows is still whole.
  DestroyPeer();
  // The hooks are dropped once the peer is gone, so nothing later in the view's destruction
  // reaches them.
  NativeNodeAt = nullptr;
  NativeModelChanged = nullptr;
  NativeSelectionChanged = nullptr;
  NativeBeginEdit = nullptr;
  NativeEndEdit = nullptr;
}

void TTreeView::Changed() {
  // Held back while updating; the closing EndUpdate calls it again.
  if (items_.updating_ > 0) return;
  // The visible rows may have shrunk after a collapse or a delete, so topRow_ 10 with 4 rows left
  // becomes 3.
  if (topRow_ > 0) topRow_ = std::clamp(topRow_, 0, std::max(0, int(VisibleRows().size()) - 1));
  if (NativeModelChanged) NativeModelChanged();
  Invalidate();
}

// Before `node` (null: every node) and its subtree go: nothing may point into them.
void TTreeView::Forget(TTreeNode* node) {
  // A pointer goes when it is node or lies beneath it; with node null, every pointer that is set
  // goes.
  auto going = [&](TTreeNode* n) { return n && (!node || node->IsAncestorOf(n)); };
  if (going(editing_)) {
    editing_ = nullptr;
    editText_.clear();
    if (NativeEndEdit) NativeEndEdit();
  }
  if (going(selected_)) {
    selected_ = nullptr;
    if (NativeSelectionChanged) NativeSelectionChanged();
  }
  if (going(hot_)) hot_ = nullptr;
  if (going(pressed_)) {
    pressed_ = nullptr;
    dragging_ = false;
  }
}

void TTreeView::SetSelected(TTreeNode* node) {
  // Setting the same node again fires nothing.
  if (node == selected_) return;
  selected_ = node;
  if (NativeSelectionChanged) NativeSelectionChanged();
  Invalidate();
  // OnChange comes last, after the widget and the picture have followed.
  if (OnChange) OnChange(this, node);
}

void TTreeView::FullExpand() {
  items_.BeginUpdate();
  for (auto& r : items_.roots_) r->Expand(true);
  items_.EndUpdate();
}

void TTreeView::FullCollapse() {
  items_.BeginUpdate();
  for (auto& r : items_.roots_) r->Collapse(true);
  items_.EndUpdate();
}

void TTreeView::SetIndent(int v) {
  // A negative indent becomes 0.
  indent_ = std::max(0, v);
  Changed();
}

void TTreeView::SetItemHeight(int v) {
  // At least 1, since GetNodeAt divides by it.
  itemHeight_ = std::max(1, v);
  Changed();
}

void TTreeView::SetShowRoot(bool v) {
  showRoot_ = v;
  Changed();
}

void TTreeView::SetImages(TImageList* images) {
  images_ = images;
  Changed();
}

void TTreeView::SetTopRow(int row) {
  // The last visible row is as far as the view scrolls: with 12 rows, a request for 20 gives 11.
  topRow_ = std::clamp(row, 0, std::max(0, int(VisibleRows().size()) - 1));
  if (NativeModelChanged) NativeModelChanged();
  Invalidate();
}

std::vector<TTreeNode*> TTreeView::VisibleRows() const {
  std::vector<TTreeNode*> rows;
  // Depth first: each node, then its children only when it is expanded, so collapsed subtrees add
  // no rows.
  std::function<void(const std::vector<std::unique_ptr<TTreeNode>>&)> add = [&](const auto& list) {
    for (const auto& n : list) {
      rows.push_back(n.get());
      if (n->expanded_) add(n->children_);
    }
  };
  add(items_.roots_);
  return rows;
}

int TTreeView::RowOf(const TTreeNode* node) const {
  // A linear search over rows rebuilt on each call.
  const auto rows = VisibleRows();
  const auto it = std::find(rows.begin(), rows.end(), node);
  return it == rows.end() ? -1 : int(it - rows.begin());
}

// showRoot_ adds one step, so roots also get room for their button.
int TTreeView::IndentOf(const TTreeNode& node) const { return (node.Level() + (showRoot_ ? 1 : 0)) * indent_; }

int TTreeView::ImageWidth() const { return images_ ? images_->Width() + kTextPadding : 0; }

int TTreeView::TextWidth(const TTreeNode& node) const {
  // A fresh canvas carrying the view's font measures the label.
  TCanvas measure;
  measure.Font().Assign(Font());
  return measure.TextWidth(node.text_) + 2 * kTextPadding;
}

TTreeNode* TTreeView::GetNodeAt(int x, int y) const {
  // When the GTK widget has set the hook, it answers from its own layout.
  if (NativeNodeAt) return NativeNodeAt(x, y);
  if (x < 0 || y < 0 || x >= Width() || y >= Height()) return nullptr;
  const auto rows = VisibleRows();
  // With itemHeight 18, topRow 3 and y 40, this gives row 2 + 3 = 5.
  const int row = y / itemHeight_ + topRow_;
  return row < int(rows.size()) ? rows[size_t(row)] : nullptr;
}

THitTests TTreeView::GetHitTestInfoAt(int x, int y) const {
  THitTests out;
  // Points outside the client area get only the side bits, which can combine, for example left and
  // above.
  if (x < 0) out.Bits |= THitTests{htToLeft}.Bits;
  if (x >= Width()) out.Bits |= THitTests{htToRight}.Bits;
  if (y < 0) out.Bits |= THitTests{htAbove}.Bits;
  if (y >= Height()) out.Bits |= THitTests{htBelow}.Bits;
  if (out.Bits) return out;
  const TTreeNode* node = GetNodeAt(x, y);
  if (!node) return {htNowhere};
  const int indent = IndentOf(*node);
  // With indent_ 20 and a level-1 node under showRoot, indent is 40: x below 20 is plain indent,
  // and 20 to 39 is the button.
  if (x < indent) {
    // The last indent step of a node with children holds its expand button.
    if (ShowButtons && node->HasChildren() && (showRoot_ || node->Level() > 0) && x >= indent - indent_)
      return {htOnButton};
    return {htOnIndent};
  }
  // The image column comes next, then the label; anything further right is htOnRight.
  if (x < indent + ImageWidth()) return {htOnItem, htOnIcon};
  if (x < indent + ImageWidth() + TextWidth(*node)) return {htOnItem, htOnLabel};
  return {htOnRight};
}

void TTreeView::SetEditingText(std::string_view text) {
  if (!editing_) return;
  editText_ = text;
  Invalidate();
}

void TTreeView::EndEdit(bool accept) {
  TTreeNode* node = editing_;
  if (!node) return;
  // The edit state is cleared before any handler runs, so a handler that starts a new edit finds
  // none pending.
  std::string text = std::move(editText_);
  editing_ = nullptr;
  editText_.clear();
  if (NativeEndEdit) NativeEndEdit();
  auto life = LifeToken();
  if (accept) {
    if (OnEdited) OnEdited(this, node, text);
    // The handler may have deleted the node (or the whole view).
    if (life.expired()) return;
    // The handler may also have deleted just the node, so it is looked for in the tree before its
    // text is set.
    for (TTreeNode* n = items_.GetFirstNode(); n; n = n->GetNext())
      if (n == node) {
        node->SetText(text);
        break;
      }
  } else if (OnCancelEdit) {
    OnCancelEdit(this, node);
  }
  if (!life.expired()) Invalidate();
}

// ---- input -------------------------------------------------------------------------------------

void TTreeView::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  // A press elsewhere accepts an edit; not the press whose double click just started it.
  if (editing_ && !shift.Contains(ssDouble)) EndEdit(true);
  TTreeNode* node = GetNodeAt(x, y);
  const THitTests hit = GetHitTestInfoAt(x, y);
  // Handlers reached through Collapse, Expand or SetSelected may destroy the view; the token
  // reports this afterwards.
  auto life = LifeToken();
  // A press on the button only toggles, without selecting.
  if (node && button == mbLeft && hit.Contains(htOnButton)) {
    node->expanded_ ? node->Collapse(false) : node->Expand(false);
  } else if (node && (button == mbLeft || button == mbRight) && (RowSelect || !hit.Contains(htOnRight))) {
    // A right press selects the row before the popup menu opens on the release.
    SetSelected(node);
  }
  if (life.expired()) return;
  // Only a left press under automatic dragging arms a drag; pressAt_ is where the threshold is
  // measured from.
  pressed_ = button == mbLeft && DragMode == dmAutomatic ? node : nullptr;
  pressAt_ = {x, y};
  dragging_ = false;
  TNativeControl::MouseDown(button, shift, x, y);
}

void TTreeView::MouseMove(TShiftState shift, int x, int y) {
  TTreeNode* over = HotTrack ? GetNodeAt(x, y) : nullptr;
  if (over != hot_) {
    hot_ = over;
    Invalidate();
  }
  if (pressed_ && shift.Contains(ssLeft)) {
    // A drag starts once the pointer is more than 5 pixels from the press on either axis, and the
    // pressed node is then selected.
    if (!dragging_ && (std::abs(x - pressAt_.X) > kDragThreshold || std::abs(y - pressAt_.Y) > kDragThreshold)) {
      dragging_ = true;
      if (selected_ != pressed_) SetSelected(pressed_);
    }
    if (dragging_) {
      // Each move asks OnDragOver anew, and its answer is kept for the release.
      dropAccepted_ = false;
      if (OnDragOver) OnDragOver(this, this, x, y, dsDragMove, dropAccepted_);
    }
  }
  TNativeControl::MouseMove(shift, x, y);
}

void TTreeView::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
  const bool drop = button == mbLeft && dragging_;
  // The drag state is cleared before the handlers run, since they may destroy the view.
  pressed_ = nullptr;
  dragging_ = false;
  auto life = LifeToken();
  if (drop) {
    // The last move decided; a release without a move in between asks once more.
    bool accept = dropAccepted_;
    if (OnDragOver) OnDragOver(this, this, x, y, dsDragMove, accept);
    if (accept && OnDragDrop) OnDragDrop(this, this, x, y);
    if (life.expired()) return;
  }
  TNativeControl::MouseUp(button, shift, x, y);
}

void TTreeView::KeyDown(std::uint16_t& key, TShiftState shift) {
  // The base handler runs first; setting key to 0 there means the key was consumed.
  TNativeControl::KeyDown(key, shift);
  if (key == 0) return;
  if (editing_) {
    if (NativeBeginEdit) return;  // the widget's own entry edits and reports back
    if (key == VK_RETURN || key == VK_ESCAPE) {
      const bool accept = key == VK_RETURN;
      key = 0;
      EndEdit(accept);
    } else if (key == VK_BACK && !editText_.empty()) {
      // Backspace removes one whole character rather than one byte, by going through UTF-32.
      std::u32string chars = rtl::Utf8ToUtf32(editText_);
      chars.pop_back();
      SetEditingText(rtl::Utf32ToUtf8(chars));
    }
    return;
  }
  const auto rows = VisibleRows();
  // With nothing selected, row is -1, so Down selects the first row and Up does nothing.
  const int row = selected_ ? RowOf(selected_) : -1;
  if (key == VK_DOWN && row + 1 < int(rows.size())) SetSelected(rows[size_t(row + 1)]);
  if (key == VK_UP && row > 0) SetSelected(rows[size_t(row - 1)]);
}

void TTreeView::KeyPress(char32_t& key) {
  TNativeControl::KeyPress(key);
  // Characters below a blank are not typed into the label.
  if (!editing_ || NativeBeginEdit || key < 0x20) return;
  SetEditingText(editText_ + rtl::Utf32ToUtf8(std::u32string(1, key)));
}

// ---- painting (the headless picture; GTK draws its own widget) -------------------------------

void TTreeView::FontChanged() {
  TNativeControl::FontChanged();
  // The widget's row layout depends on the font, so it is told to rebuild.
  if (NativeModelChanged) NativeModelChanged();
}

void TTreeView::Paint() {
  TCanvas& c = *Canvas();
  c.Font().Assign(Font());
  const auto rows = VisibleRows();
  // Starts at topRow_ and stops at the first row below the client area.
  for (int row = topRow_; row < int(rows.size()); ++row) {
    const int top = (row - topRow_) * itemHeight_;
    if (top >= Height()) break;
    TTreeNode& node = *rows[size_t(row)];
    const int indent = IndentOf(node);
    const bool selected = &node == selected_;
    const TRect text{indent + ImageWidth(), top, indent + ImageWidth() + TextWidth(node), top + itemHeight_};
    if (selected) {
      c.Brush().Color = clHighlight;
      c.Brush().Style = bsSolid;
      c.FillRect(RowSelect ? TRect{0, top, Width(), top + itemHeight_} : text);
    } else if (&node == hot_) {
      c.Brush().Color = clHighlight;
      c.FrameRect(RowSelect ? TRect{0, top, Width(), top + itemHeight_} : text);
    }
    if (images_) {
      // A selected node shows selectedIndex_ when it is 0 or more, else imageIndex_; a negative
      // index draws no image.
      const int image = selected && node.selectedIndex_ >= 0 ? node.selectedIndex_ : node.imageIndex_;
      if (image >= 0) images_->Draw(c, indent, top + (itemHeight_ - images_->Height()) / 2, image);
    }
    const std::string& shown = &node == editing_ ? editText_ : node.text_;
    c.Brush().Style = bsClear;
    c.Font().SetColor(selected ? clHighlightText : Font().Color());
    // The text is centred vertically in the row by the height of a sample string.
    c.TextOut(text.Left + kTextPadding, top + (itemHeight_ - c.TextHeight("Ag")) / 2, shown);
    // The label being edited gets a frame in the window text colour.
    if (&node == editing_) {
      c.Brush().Color = clWindowText;
      c.FrameRect(text);
    }
  }
}

}  // namespace vcl
