/*
 * Shows a popup menu as a stack of popup forms, one level per open submenu depth, owned by a
 * TMenuSession. Every input event that reaches a level goes through PreviewInput to the session,
 * which turns it into selection changes, delayed or immediate submenu opening, strip scrolling, a
 * choice or closing. Close hides every level, restores the saved focus, and posts the chosen
 * item's Click through TMenuPoster, so the command runs after the menu is gone. At most one
 * session sits in g_open; a closed session moves to g_closed and is freed only when g_inInput
 * shows that no menu event is being handled.
 */
#include "platform/vcl/MenuPopup.h"

#include <algorithm>
#include <memory>

#include <cairo.h>

#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"

namespace vcl::detail {
namespace {

constexpr int kSeparatorHeight = 8;
constexpr unsigned kScrollRepeat = 60;
// The two message numbers TMenuPoster handles: run a chosen item's click, and free the closed
// sessions.
constexpr UINT kMenuChosen = 0xB000 + 0x50;
constexpr UINT kMenuFreeClosed = 0xB000 + 0x51;

class TMenuSession;

// Input adds a key at most once on its press; TakeMenuKeyRelease and ForgetMenuKey remove it.
std::vector<std::uint16_t> g_menuKeys;  // pressed into a menu, not yet released

// The scopes wrap level input, the session's timer callbacks and VisibleChanged, so the session or
// level below them on the stack is not freed while it is still in use.
int g_inInput = 0;  // events of menu windows on the stack: closed sessions wait for them
struct TInputScope {
  TInputScope() { ++g_inInput; }
  ~TInputScope() { --g_inInput; }
};

// ---- one level -------------------------------------------------------------------------------

class TLevelForm : public TForm {
 public:
  TLevelForm(TMenuSession& session, TMenuItem& parent, int depth) : session_(session), depth_(depth) {
    SetPopupKind(TPopupKind::Popup);
    SetColor(clMenu);
    parent_ = &parent;
    // The parent item's life token: once it expires, Paint draws nothing.
    parentLife_ = parent.LifeToken();
  }

  TMenuSession& session_;
  int depth_;
  TMenuItem* parent_;
  std::weak_ptr<int> parentLife_;
  std::vector<TMenuItem*> rows_;
  std::vector<int> heights_;
  // -1 means no row is selected; top_ is the first row shown when the level scrolls.
  int selected_ = -1;
  int top_ = 0;
  bool scrolls_ = false;
  bool byKeyboard_ = false;

  TPopupMenu* Menu() const { return parent_->GetParentMenu(); }
  bool OwnerDrawn() const { return Menu() && Menu()->OwnerDraw; }
  bool RightToLeft() const { return Menu() && Menu()->IsRightToLeft(); }

  // The rows' area inside the frame and the scroll strips.
  int AreaTop() const { return kMenuFrame + (scrolls_ ? kMenuScrollStrip : 0); }
  int AreaBottom() const { return Height() - kMenuFrame - (scrolls_ ? kMenuScrollStrip : 0); }

  // Row i as drawn now; empty when scrolled out of view.
  TRect RowRect(int i) const {
    // Heights are summed from top_. A row that starts inside the area but runs past its bottom
    // still gets its full rectangle, and Paint's clip cuts it.
    if (i < top_ || i >= int(rows_.size())) return {};
    int y = AreaTop();
    for (int k = top_; k < i; ++k) y += heights_[k];
    if (y >= AreaBottom()) return {};
    return {kMenuFrame, y, Width() - kMenuFrame, y + heights_[i]};
  }
  int RowAt(TPoint p) const {
    if (p.X < kMenuFrame || p.X >= Width() - kMenuFrame || p.Y < AreaTop() || p.Y >= AreaBottom()) return -1;
    for (int i = top_; i < int(rows_.size()); ++i)
      if (RowRect(i).Contains(p)) return i;
    return -1;
  }
  // Gives the last row whose bottom fits inside the area, and top_ itself if even that row does
  // not fit.
  int LastFullRow() const {
    int y = AreaTop(), last = top_;
    for (int i = top_; i < int(rows_.size()); ++i) {
      y += heights_[i];
      if (y > AreaBottom()) break;
      last = i;
    }
    return last;
  }
  int MaxTop() const {
    // Fills the area from the end of the list; e.g. an area 100 high and rows 20, 30, 40, 50 take
    // 50, then 40 (10 left), and 30 does not fit, so MaxTop is 2.
    int y = AreaBottom() - AreaTop(), i = int(rows_.size());
    while (i > 0 && y - heights_[i - 1] >= 0) y -= heights_[--i];
    return i;
  }
  void ScrollTo(int top) {
    top = std::clamp(top, 0, MaxTop());
    if (top == top_) return;
    top_ = top;
    Invalidate();
  }
  void KeepInView(int i) {
    if (!scrolls_ || i < 0) return;
    if (i < top_) ScrollTo(i);
    while (i > LastFullRow() && top_ < MaxTop()) ScrollTo(top_ + 1);
  }

  void Measure();
  void SetSelected(int i) {
    if (i == selected_) return;
    selected_ = i;
    KeepInView(i);
    Invalidate();
  }

 protected:
  void Paint() override;
  bool PreviewInput(const TInputPreview& e) override;
  void GrabBroken() override;
  void VisibleChanged() override;

 private:
  void PaintDefaultItem(TCanvas& c, TMenuItem& item, const TRect& r, bool selected);
};

// ---- the open menu ---------------------------------------------------------------------------

class TMenuSession {
 public:
  // Both timers start disabled. The hover timer fires after kSubmenuDelay and the scroll timer
  // repeats every kScrollRepeat ms, each inside a TInputScope. The deactivation listener closes
  // the menu without a choice.
  TMenuSession(TPopupMenu& menu) : menu_(&menu), menuLife_(menu.LifeToken()) {
    hover_.SetEnabled(false);
    hover_.SetInterval(kSubmenuDelay);
    hover_.OnTimer = [this](TObject*) {
      TInputScope scope;
      HoverDue();
    };
    scroll_.SetEnabled(false);
    scroll_.SetInterval(kScrollRepeat);
    scroll_.OnTimer = [this](TObject*) {
      TInputScope scope;
      ScrollDue();
    };
    if (Application)
      deactivateId_ = Application->AddDeactivateListener([this](TObject*) { Close(nullptr); });
  }
  ~TMenuSession() {
    if (Application && deactivateId_) Application->RemoveDeactivateListener(deactivateId_);
  }

  bool Open(TPoint at);
  // Hides every level; a chosen item's OnClick is posted after.
  void Close(TMenuItem* chosen);
  bool Closed() const { return closed_; }
  // Null once the popup menu is destroyed, so callers must check it before using the menu.
  TPopupMenu* Menu() const { return menuLife_.expired() ? nullptr : menu_; }
  bool Input(TLevelForm& from, const TInputPreview& e);
  bool Closing() const { return closing_; }
  const std::vector<std::unique_ptr<TLevelForm>>& Levels() const { return levels_; }

 private:
  TLevelForm* OpenLevel(TMenuItem& parent, bool byKeyboard);
  void CloseBelow(int depth);  // closes the levels deeper than depth
  TLevelForm* LevelAt(TPoint screen) const;
  TLevelForm& Innermost() const { return *levels_.back(); }
  void Place(TLevelForm& level);
  void HoverDue();
  void ScrollDue();
  void Pointer(const TInputPreview& e);
  void Key(std::uint16_t key);
  void Char(char32_t ch);
  void Activate(TLevelForm& level, int row, bool byKeyboard);
  void HandOnPress(const TInputPreview& e);

  // Where the keyboard focus was when the menu opened: the form that had it, its control and
  // the window system's own widget (a page inside a socket is no control of ours).
  void SaveFocus();
  void RestoreFocus();
  TControlRef focusForm_, focusControl_;
  std::shared_ptr<void> nativeFocus_;

  TPopupMenu* menu_;
  std::weak_ptr<int> menuLife_;
  std::vector<std::unique_ptr<TLevelForm>> levels_;
  // Levels closed by CloseBelow stay alive here until the session itself goes.
  std::vector<std::unique_ptr<TLevelForm>> dead_;
  TPoint at_;
  TTimer hover_, scroll_;
  int scrollDir_ = 0;
  TLevelForm* scrollLevel_ = nullptr;
  bool pressInside_ = false;
  bool closed_ = false, closing_ = false;
  int deactivateId_ = 0;
};

// One open menu; closed sessions wait until no event of theirs is on the stack.
std::unique_ptr<TMenuSession> g_open;
std::vector<std::unique_ptr<TMenuSession>> g_closed;

// Posts chosen items' clicks and frees closed sessions, on the window thread.
class TMenuPoster : public TMessageTarget {
 public:
  HWND Handle() {
    // Registers the target again when the stored handle no longer names a window.
    if (!IsWindow(handle_)) handle_ = RegisterTarget(this);
    return handle_;
  }
  void Dispatch(TMessage& msg) override {
    if (msg.Msg == kMenuFreeClosed) {
      // While menu input is still on the stack the request is dropped; the sessions are then freed
      // by a later Retire, OpenMenu or CloseMenu.
      if (!g_inInput) g_closed.clear();
      return;
    }
    if (msg.Msg != kMenuChosen) return;
    // The posted pair is taken over here; the item is clicked only if its life token is still
    // alive, so an item deleted after the choice is not clicked.
    auto chosen = msg.TakeBlock<std::pair<TMenuItem*, std::weak_ptr<int>>>();
    if (chosen && !chosen->second.expired()) chosen->first->Click();
  }

 private:
  HWND handle_ = 0;
};
TMenuPoster& Poster() {
  static TMenuPoster* poster = new TMenuPoster;  // outlives every application of the process
  return *poster;
}

// Moves the open session to g_closed, then frees it at once when no menu event is being handled,
// or posts a request to free it later.
void Retire() {
  if (!g_open) return;
  g_closed.push_back(std::move(g_open));
  if (!g_inInput)
    g_closed.clear();
  else
    PostMessage(Poster().Handle(), kMenuFreeClosed);
}


// ---- measuring and painting ----------------------------------------------------------------

void TLevelForm::Measure() {
  // Only visible items become rows; rows_ and heights_ are rebuilt together and stay
  // index-aligned.
  rows_.clear();
  heights_.clear();
  for (int i = 0; i < parent_->Count(); ++i)
    if (parent_->Items(i)->Visible) rows_.push_back(parent_->Items(i));
  TCanvas& c = *Canvas();
  c.Font() = Font();
  int textHeight = c.TextHeight("W");
  int width = 0;
  bool anySub = false;
  TImageList* images = Menu() ? Menu()->Images : nullptr;
  for (TMenuItem* item : rows_) {
    // Separators are kSeparatorHeight high; other rows are text height plus 8, at least 20.
    int w = 0, h = item->IsLine() ? kSeparatorHeight : std::max(textHeight + 8, 20);
    if (OwnerDrawn() && item->OnMeasureItem) {
      // The owner-draw handler starts from width 0 and the default height and may change both.
      item->OnMeasureItem(item, c, w, h);
    } else if (!item->IsLine()) {
      // check/image column, text (bold for the default item, as it is painted), gap, shortcut
      int imageW = images ? images->Width() : item->Bitmap.Width();
      c.Font() = Font();
      if (item->Default) {
        TFontStyles s = c.Font().Style();
        s.Include(fsBold);
        c.Font().SetStyle(s);
      }
      // E.g. a 16-wide image column, a caption 60 wide and a shortcut 40 wide give 16+8+60+8 = 92,
      // then 92+40+24 = 156.
      w = std::max(imageW, 16) + 8 + c.TextWidth(StripAccessMarks(item->Caption)) + 8;
      if (std::string sc = ShortCutToText(item->ShortCut); !sc.empty()) w += c.TextWidth(sc) + 24;
      c.Font() = Font();
    }
    // Each row keeps a height of at least 1 pixel.
    heights_.push_back(std::max(h, 1));
    width = std::max(width, w);
    anySub = anySub || item->Count() > 0;
  }
  int total = 0;
  for (int h : heights_) total += h;
  TRect wa = WorkArea();
  int w = width + (anySub ? kMenuSubmenuArrow : 0) + 2 * kMenuFrame;
  int h = total + 2 * kMenuFrame;
  // A level taller than the work area is cut to its height and gets the scroll strips.
  scrolls_ = h > wa.Height();
  if (scrolls_) h = wa.Height();
  top_ = 0;
  // The position is kept; Place moves the level afterwards. The size is at least 2*kMenuFrame+1 in
  // each direction.
  SetBounds(Left(), Top(), std::max(w, 2 * kMenuFrame + 1), std::max(h, 2 * kMenuFrame + 1));
}

void DrawArrow(TCanvas& c, const TRect& row, bool rtl, TColor color) {
  // A small solid triangle pointing to where the submenu opens.
  int cy = row.Top + row.Height() / 2;
  int x = rtl ? row.Left + 4 : row.Right - 8;
  c.Brush().Color = color;
  // Four one-pixel columns of length 7, 5, 3 and 1, each centred on cy, make the triangle.
  for (int k = 0; k < 4; ++k) {
    const int len = 7 - 2 * k;
    // For right-to-left the columns run from x+3 down to x, so the point faces left.
    const int left = rtl ? x + 3 - k : x + k;
    c.FillRect(TRect{left, cy - len / 2, left + 1, cy - len / 2 + len});
  }
}

void TLevelForm::PaintDefaultItem(TCanvas& c, TMenuItem& item, const TRect& r, bool selected) {
  c.Brush().Style = bsSolid;
  if (item.IsLine()) {
    c.Brush().Color = clMenu;
    c.FillRect(r);
    int y = r.Top + r.Height() / 2;
    c.Brush().Color = clBtnShadow;
    c.FillRect({r.Left + 2, y - 1, r.Right - 2, y});
    c.Brush().Color = clBtnHighlight;
    c.FillRect({r.Left + 2, y, r.Right - 2, y + 1});
    return;
  }
  // A selected but disabled item is not highlighted.
  bool hot = selected && item.Enabled;
  c.Brush().Color = hot ? clHighlight : clMenu;
  c.FillRect(r);
  TColor text = !item.Enabled ? clGrayText : hot ? clHighlightText : clMenuText;
  TImageList* images = Menu() ? Menu()->Images : nullptr;
  // col is the caption's offset from the row edge; it uses the same image-column width as Measure.
  int col = std::max(images ? images->Width() : item.Bitmap.Width(), 16) + 8;
  // iy is the top of a 16-pixel check area centred in the row.
  int iy = r.Top + (r.Height() - 16) / 2;
  if (images && item.ImageIndex >= 0) {
    images->Draw(c, r.Left + 4, r.Top + (r.Height() - images->Height()) / 2, item.ImageIndex, item.Enabled);
  } else if (item.Bitmap.Width() > 0) {
    c.Draw(r.Left + 4, r.Top + (r.Height() - item.Bitmap.Height()) / 2, item.Bitmap);
  }
  if (item.Checked) {
    c.Pen().Color = text;
    c.Brush().Color = text;
    if (item.RadioItem) {
      c.Ellipse(r.Left + 8, iy + 5, r.Left + 14, iy + 11);
    } else {
      int x = r.Left + 7, y = iy + 8;
      // The tick is drawn three times, one pixel apart, so it is three pixels thick.
      for (int k = 0; k < 3; ++k) {
        c.MoveTo(x, y + k - 1);
        c.LineTo(x + 2, y + k + 1);
        c.LineTo(x + 7, y + k - 4);
      }
    }
  }
  c.Brush().Style = bsClear;
  c.Font() = Font();
  c.Font().SetColor(text);
  if (item.Default) {
    TFontStyles s = c.Font().Style();
    s.Include(fsBold);
    c.Font().SetStyle(s);
  }
  std::string caption = StripAccessMarks(item.Caption);
  int ty = r.Top + (r.Height() - c.TextHeight("W")) / 2;
  std::string sc = ShortCutToText(item.ShortCut);
  // Right-to-left puts the caption against the right, before the check column, and the shortcut at
  // the left, past the arrow's room.
  if (RightToLeft()) {
    c.TextOut(r.Right - col - c.TextWidth(caption), ty, caption);
    if (!sc.empty()) c.TextOut(r.Left + kMenuSubmenuArrow + 4, ty, sc);
  } else {
    c.TextOut(r.Left + col, ty, caption);
    if (!sc.empty()) c.TextOut(r.Right - kMenuSubmenuArrow - 4 - c.TextWidth(sc), ty, sc);
  }
  c.Brush().Style = bsSolid;
}

void TLevelForm::Paint() {
  TCanvas& c = *Canvas();
  if (parentLife_.expired()) return;
  cairo_t* cr = c.Handle();
  cairo_save(cr);
  // The clip keeps a partly shown last row off the scroll strips and the frame.
  cairo_rectangle(cr, kMenuFrame, AreaTop(), Width() - 2 * kMenuFrame, AreaBottom() - AreaTop());
  cairo_clip(cr);
  for (int i = top_; i < int(rows_.size()); ++i) {
    TRect r = RowRect(i);
    if (r.IsEmpty()) break;
    TMenuItem& item = *rows_[i];
    // The token is taken before the owner-draw handler runs; if the handler destroys the item, the
    // loop stops instead of using rows_ further.
    auto life = item.LifeToken();
    bool sel = i == selected_;
    c.Font() = Font();
    c.Brush().Style = bsSolid;
    c.Pen() = TPen{};
    if (OwnerDrawn() && item.OnDrawItem) {
      item.OnDrawItem(&item, c, r, sel);
      if (life.expired()) break;
    } else {
      PaintDefaultItem(c, item, r, sel);
    }
    if (item.Count() > 0)
      DrawArrow(c, r, RightToLeft(), !item.Enabled ? clGrayText : sel && !OwnerDrawn() ? clHighlightText : clMenuText);
  }
  cairo_restore(cr);
  if (scrolls_) {
    // The arrow strips: up at the top, down at the bottom, greyed at the end of the list.
    c.Brush().Style = bsSolid;
    for (int up = 0; up < 2; ++up) {
      // The first pass paints the bottom strip (down) and the second the top strip (up).
      TRect s = up ? TRect{kMenuFrame, kMenuFrame, Width() - kMenuFrame, AreaTop()}
                   : TRect{kMenuFrame, AreaBottom(), Width() - kMenuFrame, Height() - kMenuFrame};
      c.Brush().Color = clMenu;
      c.FillRect(s);
      bool can = up ? top_ > 0 : top_ < MaxTop();
      c.Brush().Color = can ? clMenuText : clGrayText;
      int cx = s.Left + s.Width() / 2, cy = s.Top + s.Height() / 2;
      for (int k = 0; k < 4; ++k) {
        // Rows 1, 3, 5 and 7 pixels wide; upward they widen downward, so the tip is on top.
        int y = up ? cy - 2 + k : cy + 1 - k;
        c.FillRect({cx - k, y, cx + k + 1, y + 1});
      }
    }
  }
  const TPopupFrameRenderer& frame = PopupFrameRenderer();
  // With no frame renderer, or when it returns false, a one-pixel grey frame is drawn.
  if (!frame || !frame(c, Width(), Height(), RightToLeft())) {
    c.Brush().Color = clGray;
    c.FrameRect(ClientRect());
  }
}

bool TLevelForm::PreviewInput(const TInputPreview& e) {
  // Once the session is closed, input to its remaining levels is swallowed.
  if (session_.Closed()) return true;
  TInputScope scope;
  return session_.Input(*this, e);
}

void TLevelForm::GrabBroken() {
  if (!session_.Closed()) session_.Close(nullptr);
}

void TLevelForm::VisibleChanged() {
  TForm::VisibleChanged();
  // Hidden from outside (its owner went): the whole menu closes without a choice.
  if (!Visible() && !session_.Closing() && !session_.Closed()) {
    TInputScope scope;
    session_.Close(nullptr);
  }
}

// ---- opening, placing, closing ---------------------------------------------------------------

TLevelForm* TMenuSession::OpenLevel(TMenuItem& parent, bool byKeyboard) {
  // A level's depth is the number of levels already open.
  auto level = std::make_unique<TLevelForm>(*this, parent, int(levels_.size()));
  TLevelForm& l = *level;
  TPopupMenu* menu = Menu();
  if (menu && menu->Owner()) {
    l.SetOwnerForm(menu->Owner());
    l.Font() = menu->Owner()->Font();
  }
  l.byKeyboard_ = byKeyboard;
  // The level is pushed before Measure and popped again when no item is visible, so an empty
  // submenu opens nothing and null is returned.
  levels_.push_back(std::move(level));
  l.Measure();
  if (l.rows_.empty()) {
    levels_.pop_back();
    return nullptr;
  }
  // A keyboard-opened level starts with its first non-separator row selected.
  if (byKeyboard) {
    for (int i = 0; i < int(l.rows_.size()); ++i)
      if (!l.rows_[i]->IsLine()) {
        l.selected_ = i;
        break;
      }
  }
  return &l;
}

void TMenuSession::Place(TLevelForm& l) {
  TRect wa = WorkArea();
  int w = l.Width(), h = l.Height();
  bool rtl = l.RightToLeft();
  int x, y;
  if (l.depth_ == 0) {
    x = rtl ? at_.X - w : at_.X;
    y = at_.Y;
    // E.g. at_.X 900, a level 200 wide and a work area ending at 1000 put the level at 700, to the
    // left of the point.
    if (!rtl && x + w > wa.Right) x = at_.X - w;
    if (rtl && x < wa.Left) x = at_.X;
    if (y + h > wa.Bottom) y = at_.Y - h;
  } else {
    TLevelForm& p = *levels_[l.depth_ - 1];
    TRect row = p.RowRect(p.selected_);
    TRect pr = p.BoundsRect();
    // A submenu overlaps its parent's frame on the side it opens to, and switches sides when the
    // work area has no room.
    int right = pr.Right - kMenuFrame, left = pr.Left + kMenuFrame - w;
    x = rtl ? left : right;
    if (!rtl && x + w > wa.Right) x = left;
    if (rtl && x < wa.Left) x = right;
    // row.Top is in the parent's coordinates, so the submenu's top edge sits one frame width above
    // the parent row; its first row lines up with that row when it does not scroll.
    y = pr.Top + row.Top - kMenuFrame;
    if (y + h > wa.Bottom) y = wa.Bottom - h;
  }
  // A level larger than the work area is pinned to its left or top edge.
  x = std::clamp(x, wa.Left, std::max(wa.Left, wa.Right - w));
  y = std::clamp(y, wa.Top, std::max(wa.Top, wa.Bottom - h));
  l.SetBounds(x, y, w, h);
}

void TMenuSession::SaveFocus() {
  TForm* form = nullptr;
  if (Application)
    for (TForm* f : Application->Forms())
      if (f->Active() && !f->IsPopup()) form = f;
  if (!form && Menu()) form = Menu()->Owner();
  if (!form) return;
  focusForm_.Set(form);
  focusControl_.Set(form->ActiveControl());
  if (form->FormPeer()) nativeFocus_ = form->FormPeer()->SaveFocus();
}

void TMenuSession::RestoreFocus() {
  auto* form = static_cast<TForm*>(focusForm_.Get());
  if (!form || !form->Visible()) return;
  auto* control = static_cast<TWinControl*>(focusControl_.Get());
  // The saved control is restored only when the focus has moved; it must still be showing and
  // enabled, while a null saved control is restored as it is.
  if (form->ActiveControl() != control && (!control || (control->Showing() && control->Enabled())))
    form->SetActiveControl(control);
  if (form->FormPeer()) form->FormPeer()->RestoreFocus(nativeFocus_);
}

bool TMenuSession::Open(TPoint at) {
  TPopupMenu* menu = Menu();
  if (!menu) return false;
  at_ = at;
  // Focus is saved before the first level shows and takes the grab.
  SaveFocus();
  TLevelForm* top = OpenLevel(menu->Items(), false);
  if (!top) return false;
  Place(*top);
  top->Show();
  top->SetGrab(true);
  return true;
}

void TMenuSession::CloseBelow(int depth) {
  hover_.SetEnabled(false);
  closing_ = true;
  // closing_ stays set while the deeper levels are hidden, so their VisibleChanged does not close
  // the whole menu.
  while (int(levels_.size()) > depth + 1) {
    std::unique_ptr<TLevelForm> l = std::move(levels_.back());
    levels_.pop_back();
    l->Hide();
    // Freed with the session: an event of this level may be on the stack.
    dead_.push_back(std::move(l));
  }
  closing_ = false;
}

void TMenuSession::Close(TMenuItem* chosen) {
  if (closed_) return;
  closing_ = true;
  hover_.SetEnabled(false);
  scroll_.SetEnabled(false);
  for (auto it = levels_.rbegin(); it != levels_.rend(); ++it) (*it)->Hide();
  // closed_ is set before focus is restored and the click is posted, so a re-entrant Close returns
  // at once.
  closed_ = true;
  closing_ = false;
  // Before the chosen command runs (it is posted), so a command may still move the focus.
  RestoreFocus();
  // The menu pointer is read before Retire; after Retire only locals are used.
  TPopupMenu* menu = Menu();
  if (chosen) {
    PostMessage(Poster().Handle(), kMenuChosen, 0,
                MakeBlock<std::pair<TMenuItem*, std::weak_ptr<int>>>(chosen, chosen->LifeToken()));
  }
  if (g_open.get() == this) Retire();  // this object may be freed from here on
  if (menu && menu->OnClose) menu->OnClose(menu);
}

TLevelForm* TMenuSession::LevelAt(TPoint screen) const {
  // Innermost levels are searched first because submenus overlap their parents.
  for (auto it = levels_.rbegin(); it != levels_.rend(); ++it)
    if ((*it)->Visible() && (*it)->BoundsRect().Contains(screen)) return it->get();
  return nullptr;
}

// ---- input -----------------------------------------------------------------------------------

bool TMenuSession::Input(TLevelForm&, const TInputPreview& e) {
  if (levels_.empty()) return true;
  switch (e.Kind) {
    case TInputPreview::Move:
    case TInputPreview::Down:
    case TInputPreview::Up:
    case TInputPreview::Wheel:
      Pointer(e);
      break;
    case TInputPreview::KeyDown:
      if (std::find(g_menuKeys.begin(), g_menuKeys.end(), e.Key) == g_menuKeys.end()) g_menuKeys.push_back(e.Key);
      Key(e.Key);
      break;
    case TInputPreview::KeyPress:
      Char(e.Char);
      break;
    case TInputPreview::KeyUp:
      // A key release only takes the key out of g_menuKeys.
      TakeMenuKeyRelease(e.Key);
      break;
  }
  return true;
}

void TMenuSession::Activate(TLevelForm& level, int row, bool byKeyboard) {
  // Separators and disabled items do nothing. An item with subitems opens its submenu or keeps an
  // already open one; any other item closes the menu as the choice.
  if (row < 0 || row >= int(level.rows_.size())) return;
  TMenuItem* item = level.rows_[row];
  if (item->IsLine() || !item->Enabled) return;
  level.SetSelected(row);
  if (item->Count() > 0) {
    // Open (or keep) this item's submenu.
    if (level.depth_ + 1 < int(levels_.size()) && levels_[level.depth_ + 1]->parent_ == item) {
      if (byKeyboard) {
        TLevelForm& sub = *levels_[level.depth_ + 1];
        if (sub.selected_ < 0) Key(VK_HOME);
      }
      return;
    }
    // Deeper levels are closed before the new submenu opens.
    CloseBelow(level.depth_);
    if (TLevelForm* sub = OpenLevel(*item, byKeyboard)) {
      Place(*sub);
      sub->Show();
    }
    return;
  }
  Close(item);
}

void TMenuSession::HoverDue() {
  hover_.SetEnabled(false);
  // The deepest level whose selection differs from what is open below it acts.
  for (auto& lp : levels_) {
    TLevelForm& l = *lp;
    bool hasBelow = l.depth_ + 1 < int(levels_.size());
    TMenuItem* sel = l.selected_ >= 0 ? l.rows_[l.selected_] : nullptr;
    TMenuItem* below = hasBelow ? levels_[l.depth_ + 1]->parent_ : nullptr;
    if (sel == below) continue;
    if (sel && sel->Count() > 0 && sel->Enabled) {
      Activate(l, l.selected_, false);
    } else if (hasBelow) {
      CloseBelow(l.depth_);
    }
    return;
  }
}

void TMenuSession::ScrollDue() {
  // The scroll timer stops itself once there is no level or no direction to scroll.
  if (!scrollLevel_ || !scrollDir_) {
    scroll_.SetEnabled(false);
    return;
  }
  scrollLevel_->ScrollTo(scrollLevel_->top_ + scrollDir_);
}

void TMenuSession::HandOnPress(const TInputPreview& e) {
  // Our window under the pointer hears the press as if no menu had been open.
  TPoint s = e.Pointer.Screen;
  TForm* owner = nullptr;
  if (TPopupMenu* m = Menu()) owner = m->Owner();
  TForm* target = nullptr;
  // The menu's owner wins; otherwise the last visible non-popup form under the point in the
  // application's list is used.
  if (owner && owner->Visible() && owner->BoundsRect().Contains(s)) target = owner;
  if (!target && Application)
    for (TForm* f : Application->Forms())
      if (!f->IsPopup() && f->Visible() && f->BoundsRect().Contains(s)) target = f;
  Close(nullptr);  // this object may be freed from here on
  if (!target) return;
  TPointerEvent ev = e.Pointer;
  // Screen position minus the form's Left and Top gives the press in form coordinates.
  ev.Pos = {s.X - target->Left(), s.Y - target->Top()};
  target->Input().MouseDown(e.Button, ev);
}

void TMenuSession::Pointer(const TInputPreview& e) {
  TPoint s = e.Pointer.Screen;
  TLevelForm* l = LevelAt(s);
  TPoint local = l ? TPoint{s.X - l->Left(), s.Y - l->Top()} : TPoint{};
  int row = l ? l->RowAt(local) : -1;
  switch (e.Kind) {
    case TInputPreview::Wheel:
      // Each wheel notch moves three rows; +1 (up) lowers top_ by 3.
      if (l && l->scrolls_) l->ScrollTo(l->top_ - 3 * e.WheelDelta);
      return;
    case TInputPreview::Move: {
      int dir = 0;
      if (l && l->scrolls_ && local.X >= kMenuFrame && local.X < l->Width() - kMenuFrame) {
        // The pointer inside the top strip scrolls up (-1), inside the bottom strip down (+1).
        if (local.Y < l->AreaTop() && local.Y >= kMenuFrame) dir = -1;
        if (local.Y >= l->AreaBottom() && local.Y < l->Height() - kMenuFrame) dir = 1;
      }
      // The scroll timer restarts only when the direction or the level changes, so moves inside
      // one strip keep the repeat going.
      if (dir != scrollDir_ || l != scrollLevel_) {
        scrollDir_ = dir;
        scrollLevel_ = l;
        scroll_.SetEnabled(false);
        scroll_.SetEnabled(dir != 0);
      }
      if (!l) {
        // Off the menus: the innermost level lets its selection go.
        TLevelForm& in = Innermost();
        // A selected item with a submenu stays selected, so the open submenu keeps its parent row.
        if (in.selected_ >= 0 && !(in.rows_[in.selected_]->Count() > 0)) in.SetSelected(-1);
        return;
      }
      if (row < 0 || l->rows_[row]->IsLine()) {
        // On a separator or a gap only the innermost level clears its selection; outer levels keep
        // the rows whose submenus are open.
        if (l->depth_ + 1 == int(levels_.size())) l->SetSelected(-1);
        return;
      }
      // A level's parent row stays selected while the pointer is in that submenu.
      for (int d = l->depth_; d > 0; --d) {
        TLevelForm& p = *levels_[d - 1];
        int parentRow = int(std::find(p.rows_.begin(), p.rows_.end(), levels_[d]->parent_) - p.rows_.begin());
        p.SetSelected(parentRow);
      }
      if (row != l->selected_) {
        l->SetSelected(row);
        // Disabling and enabling again restarts the delay, so a submenu changes only after the
        // pointer rests kSubmenuDelay on a row.
        hover_.SetEnabled(false);
        hover_.SetEnabled(true);
      } else if (!hover_.Enabled()) {
        // Back on the selected row: anything that was due to change is not.
        bool hasBelow = l->depth_ + 1 < int(levels_.size());
        // The timer is restarted when a different submenu than this row's is open below.
        if (hasBelow && levels_[l->depth_ + 1]->parent_ != l->rows_[row]) hover_.SetEnabled(true);
      }
      return;
    }
    case TInputPreview::Down:
      if (!l) {
        // A press outside every level closes the menu and is handed to the window under it.
        HandOnPress(e);
        return;
      }
      pressInside_ = true;
      // A press on an item with a submenu opens it at once; other items act on release.
      if (row >= 0 && l->rows_[row]->Count() > 0) Activate(*l, row, false);
      return;
    case TInputPreview::Up: {
      // A release chooses only after a press inside a level, so a release whose press began
      // outside the menu chooses nothing.
      bool inside = pressInside_;
      pressInside_ = false;
      if (!inside || !l || row < 0) return;
      TMenuItem* item = l->rows_[row];
      if (item->IsLine() || !item->Enabled || item->Count() > 0) return;
      Activate(*l, row, false);
      return;
    }
    default:
      return;
  }
}

int NextRow(const TLevelForm& l, int from, int step) {
  int n = int(l.rows_.size());
  // Steps with wrap-around and skips separators; -1 when there is no other row. E.g. four rows,
  // from 3 with step 1 gives 0; from -1 gives row 0, and from n with step -1 gives row n-1.
  for (int k = 1; k <= n; ++k) {
    // The second modulo keeps the index non-negative for backward steps.
    int i = ((from + step * k) % n + n) % n;
    if (!l.rows_[i]->IsLine()) return i;
  }
  return -1;
}

void TMenuSession::Key(std::uint16_t key) {
  TLevelForm& l = Innermost();
  int n = int(l.rows_.size());
  hover_.SetEnabled(false);
  switch (key) {
    case VK_DOWN:
      l.SetSelected(NextRow(l, l.selected_ < 0 ? -1 : l.selected_, 1));
      break;
    case VK_UP:
      l.SetSelected(NextRow(l, l.selected_ < 0 ? n : l.selected_, -1));
      break;
    case VK_HOME:
      l.SetSelected(NextRow(l, -1, 1));
      break;
    case VK_END:
      l.SetSelected(NextRow(l, n, -1));
      break;
    case VK_RIGHT:
    case VK_LEFT: {
      // Right-to-left menus swap the keys that open and close a submenu.
      bool open = (key == VK_RIGHT) != l.RightToLeft();
      if (open) {
        if (l.selected_ >= 0 && l.rows_[l.selected_]->Count() > 0) Activate(l, l.selected_, true);
      } else if (levels_.size() > 1) {
        // Closes only the innermost level.
        CloseBelow(int(levels_.size()) - 2);
      }
      break;
    }
    case VK_RETURN:
    case VK_SPACE:
      if (l.selected_ >= 0) Activate(l, l.selected_, true);
      break;
    case VK_ESCAPE:
      if (levels_.size() > 1)
        CloseBelow(int(levels_.size()) - 2);
      else
        Close(nullptr);
      break;
    case VK_MENU:
    case VK_F1 + 9:  // F10
      Close(nullptr);
      break;
    default:
      break;
  }
}

void TMenuSession::Char(char32_t ch) {
  // Enter, Space and Escape arrive as keys, so control characters and space are ignored here.
  if (ch <= U' ') return;  // Enter, Space, Escape arrive as keys
  // ASCII lower-case letters are compared in upper case.
  if (ch >= U'a' && ch <= U'z') ch -= 32;
  TLevelForm& l = Innermost();
  std::vector<int> hits;
  for (int i = 0; i < int(l.rows_.size()); ++i)
    if (!l.rows_[i]->IsLine() && AccessKeyOf(l.rows_[i]->Caption) == ch) hits.push_back(i);
  if (hits.empty()) return;
  if (hits.size() == 1) {
    l.SetSelected(hits[0]);
    Activate(l, hits[0], true);
    return;
  }
  // Several matches cycle the selection: e.g. hits {1, 4, 6} with 4 selected go to 6, with 6 back
  // to 1, and with none selected to 1.
  auto next = std::upper_bound(hits.begin(), hits.end(), l.selected_);
  l.SetSelected(next == hits.end() ? hits[0] : *next);
}

}  // namespace

// ---- the entry points ------------------------------------------------------------------------

bool TakeMenuKeyRelease(std::uint16_t key) {
  // True when the key's press had gone into a menu; its release is then taken here.
  auto it = std::find(g_menuKeys.begin(), g_menuKeys.end(), key);
  if (it == g_menuKeys.end()) return false;
  g_menuKeys.erase(it);
  return true;
}

void ForgetMenuKey(std::uint16_t key) {
  g_menuKeys.erase(std::remove(g_menuKeys.begin(), g_menuKeys.end(), key), g_menuKeys.end());
}

void OpenMenu(TPopupMenu& menu, TPoint at) {
  if (g_open) g_open->Close(nullptr);  // a second Popup closes the first
  if (!g_inInput) g_closed.clear();
  if (!Application) return;
  auto s = std::make_unique<TMenuSession>(menu);
  TMenuSession* raw = s.get();
  g_open = std::move(s);
  // If Open fails (the menu is gone or has no visible items) and the session is still the open
  // one, closing it retires it.
  if (!raw->Open(at) && g_open.get() == raw) {
    g_open->Close(nullptr);
  }
}

void CloseMenu(TPopupMenu& menu) {
  if (g_open && g_open->Menu() == &menu) g_open->Close(nullptr);
  if (!g_inInput) g_closed.clear();
}

TPopupMenu* OpenMenuOf() { return g_open && !g_open->Closed() ? g_open->Menu() : nullptr; }

// A snapshot of every open level for the caller; empty when no menu is open.
std::vector<TMenuLevelInfo> OpenMenuLevels() {
  std::vector<TMenuLevelInfo> out;
  if (!g_open || g_open->Closed()) return out;
  for (auto& l : g_open->Levels()) {
    TMenuLevelInfo info;
    info.Form = l.get();
    info.Parent = l->parent_;
    info.Rows = l->rows_;
    for (int i = 0; i < int(l->rows_.size()); ++i) info.RowRects.push_back(l->RowRect(i));
    info.Selected = l->selected_;
    info.TopRow = l->top_;
    info.Scrolls = l->scrolls_;
    out.push_back(info);
  }
  return out;
}

}  // namespace vcl::detail
