/*
 * Keeps the edit's text as UTF-32, so positions count characters, together with a selection given
 * by start, length and an anchor. Each model change goes through Sync, which asks the peer to copy
 * the model and repaints. Headless key handling edits the model through Replace. The native side
 * reports its edits through NativeChanged, which takes them without pushing them back. TMemo
 * reuses the same model and adds line breaks, a length cut on native edits and a line-by-line
 * picture.
 */
#include "platform/vcl/StdCtrls.h"

#include <algorithm>

namespace vcl {

// ---- TEdit -----------------------------------------------------------------------------------

TEdit::TEdit() {
  SetBounds(0, 0, 121, 21);
  SetColor(clWindow);
  // The edit neither captures the mouse nor takes double clicks as a control style.
  ControlStyle().Exclude(csCaptureMouse);
  ControlStyle().Exclude(csDoubleClicks);
}

std::unique_ptr<TWidgetPeer> TEdit::CreatePeer(TBackend& backend, TWidgetPeer* parentPeer) {
  if (!parentPeer) return nullptr;
  return backend.CreateEditPeer(*this, *parentPeer);
}

void TEdit::Sync() {
  // The peers made here come from CreateEditPeer or CreateMemoPeer, both TEditPeer, which is what
  // this cast relies on.
  if (auto* p = static_cast<TEditPeer*>(Peer())) p->SyncFromModel();
  Invalidate();
}

std::string TEdit::Text() const { return Utf32ToUtf8(text_); }

void TEdit::SetText(std::string_view text) {
  std::u32string t = Utf8ToUtf32(text);
  if (t == text_) return;
  text_ = std::move(t);
  // A shorter new text pulls the caret back inside it. Any selection is dropped.
  selStart_ = std::min<int>(selStart_, int(text_.size()));
  selLength_ = 0;
  anchor_ = selStart_;
  Sync();
  if (OnChange) OnChange(this);
}

void TEdit::SetMaxLength(int n) {
  maxLength_ = std::max(0, n);
  Sync();
}

void TEdit::SetPasswordChar(char32_t c) {
  passwordChar_ = c;
  Sync();
}

void TEdit::SetReadOnly(bool r) {
  readOnly_ = r;
  Sync();
}

void TEdit::SetBorder(bool b) {
  border_ = b;
  Sync();
}

void TEdit::SetSelStart(int start) {
  selStart_ = std::clamp(start, 0, int(text_.size()));
  selLength_ = 0;
  anchor_ = selStart_;
  Sync();
}

void TEdit::SetSelLength(int length) {
  // The length is bounded by what remains after selStart_. For example, with 10 characters and a
  // start of 7, a length of 5 becomes 3.
  selLength_ = std::clamp(length, 0, int(text_.size()) - selStart_);
  anchor_ = selStart_;
  Sync();
}

void TEdit::SelectAll() {
  selStart_ = 0;
  selLength_ = int(text_.size());
  anchor_ = 0;
  Sync();
}

std::string TEdit::SelText() const {
  return Utf32ToUtf8(std::u32string_view(text_).substr(selStart_, selLength_));
}

void TEdit::SetSelText(std::string_view text) { Replace(selStart_, selLength_, Utf8ToUtf32(text), false); }

void TEdit::Replace(int start, int length, const std::u32string& with, bool user) {
  std::u32string w = with;
  if (user && maxLength_ > 0) {
    // Only user edits are limited. For example, with MaxLength 10, 8 characters and 2 of them
    // selected, room is 10 - 6 = 4, so typing 5 characters inserts 4.
    int room = maxLength_ - (int(text_.size()) - length);
    // With no room, an insertion is dropped whole, but a pure deletion (empty w) still goes
    // through.
    if (room <= 0 && !w.empty()) return;
    if (int(w.size()) > room) w.resize(std::max(0, room));
  }
  std::u32string t = text_;
  t.replace(start, length, w);
  // After any replacement the caret sits just past the inserted text, with nothing selected.
  selStart_ = start + int(w.size());
  selLength_ = 0;
  anchor_ = selStart_;
  bool changed = t != text_;
  text_ = std::move(t);
  Sync();
  if (changed && OnChange) OnChange(this);
}

void TEdit::ModelKeyDown(std::uint16_t key, TShiftState shift) {
  int len = int(text_.size());
  // The caret is at the far end only when the selection grew rightwards from the anchor. For
  // example, an anchor of 2 plus Shift+Right twice gives start 2, length 2 and caret 4. Growing
  // left from an anchor of 5 to 3 puts the caret at start 3.
  int caret = selLength_ > 0 && anchor_ == selStart_ ? selStart_ + selLength_ : selStart_;
  auto moveTo = [&](int pos) {
    pos = std::clamp(pos, 0, len);
    if (shift.Contains(ssShift)) {
      // With Shift the anchor stays put and the selection spans from it to the new position,
      // whichever side that is on.
      selStart_ = std::min(anchor_, pos);
      selLength_ = std::abs(pos - anchor_);
    } else {
      selStart_ = pos;
      selLength_ = 0;
      anchor_ = pos;
    }
    Sync();
  };
  switch (key) {
    // Without Shift, Left on a selection collapses it to its start and Right collapses it to its
    // end, instead of moving one character.
    case VK_LEFT: moveTo(shift.Contains(ssShift) || selLength_ == 0 ? caret - 1 : selStart_); break;
    case VK_RIGHT: moveTo(shift.Contains(ssShift) || selLength_ == 0 ? caret + 1 : selStart_ + selLength_); break;
    case VK_HOME: moveTo(0); break;
    case VK_END: moveTo(len); break;
    case VK_BACK:
      if (readOnly_) break;
      if (selLength_ > 0) Replace(selStart_, selLength_, {}, true);
      else if (selStart_ > 0) Replace(selStart_ - 1, 1, {}, true);
      break;
    case VK_DELETE:
      if (readOnly_) break;
      if (selLength_ > 0) Replace(selStart_, selLength_, {}, true);
      else if (selStart_ < len) Replace(selStart_, 1, {}, true);
      break;
    case 'A':
      if (shift.Contains(ssCtrl)) SelectAll();
      break;
    default: break;
  }
}

void TEdit::ModelChar(char32_t ch) {
  // Control characters and DEL are dropped. Return arrives here only from an edit, since TMemo
  // turns it into a line break first.
  if (readOnly_ || ch < 0x20 || ch == 0x7F) return;
  Replace(selStart_, selLength_, std::u32string(1, ch), true);
}

// There is no Sync here: these values come from the native entry, which already shows them.
void TEdit::NativeChanged(std::string_view text, int selStart, int selLength) {
  std::u32string t = Utf8ToUtf32(text);
  bool changed = t != text_;
  text_ = std::move(t);
  selStart_ = std::clamp(selStart, 0, int(text_.size()));
  selLength_ = std::clamp(selLength, 0, int(text_.size()) - selStart_);
  anchor_ = selStart_;
  if (changed && OnChange) OnChange(this);
}

void TEdit::FontChanged() {
  Sync();
  TWinControl::FontChanged();
}

void TEdit::ColorChanged() {
  Sync();
  TWinControl::ColorChanged();
}

void TEdit::Paint() {
  TCanvas& c = *Canvas();
  // Masking keeps one character per character, so the selection offsets still fit the shown
  // string.
  std::u32string shown = passwordChar_ ? std::u32string(text_.size(), passwordChar_) : text_;
  std::string before = Utf32ToUtf8(std::u32string_view(shown).substr(0, selStart_));
  std::string sel = Utf32ToUtf8(std::u32string_view(shown).substr(selStart_, selLength_));
  std::string after = Utf32ToUtf8(std::u32string_view(shown).substr(selStart_ + selLength_));
  c.Font() = Font();
  c.Brush().Style = bsClear;
  // Centred vertically on the height of "W". For example, a height of 21 and a text height of 15
  // give y = 3.
  int y = (Height() - c.TextHeight("W")) / 2;
  c.TextOut(2, y, before);
  // The selected part starts right after the unselected text, 2 pixels in from the left edge.
  int x = 2 + c.TextWidth(before);
  if (!sel.empty()) {
    c.Brush().Style = bsSolid;
    c.Brush().Color = clHighlight;
    c.Font().SetColor(clHighlightText);
    c.TextOut(x, y, sel);
    x += c.TextWidth(sel);
    c.Font().SetColor(Font().Color());
    c.Brush().Style = bsClear;
  }
  c.TextOut(x, y, after);
  if (border_) {
    c.Brush().Style = bsSolid;
    c.Brush().Color = clBtnShadow;
    c.FrameRect(ClientRect());
  }
}

// ---- TMemo -----------------------------------------------------------------------------------

std::unique_ptr<TEditPeer> TBackend::CreateMemoPeer(TMemo& memo, TWidgetPeer& parent) {
  // This TBackend member makes a memo's peer by passing the memo to CreateEditPeer as an edit.
  return CreateEditPeer(memo, parent);
}

TMemo::TMemo() { SetBounds(0, 0, 185, 89); }

std::unique_ptr<TWidgetPeer> TMemo::CreatePeer(TBackend& backend, TWidgetPeer* parentPeer) {
  if (!parentPeer) return nullptr;
  return backend.CreateMemoPeer(*this, *parentPeer);
}

void TMemo::ModelChar(char32_t ch) {
  // Return becomes "\n" through a user Replace, so MaxLength limits line breaks too. In a
  // read-only memo it falls through to the edit and is dropped.
  if (ch == U'\r' && !ReadOnly()) {
    Replace(SelStart(), SelLength(), std::u32string(1, U'\n'), true);
    return;
  }
  TEdit::ModelChar(ch);
}

void TMemo::NativeChanged(std::string_view text, int selStart, int selLength) {
  std::u32string t = Utf8ToUtf32(text);
  // For example, with MaxLength 5 and a native paste leaving 8 characters, the model keeps the
  // first 5. Sync then makes the view match.
  bool cut = MaxLength() > 0 && int(t.size()) > MaxLength();
  if (cut) t.resize(MaxLength());
  TEdit::NativeChanged(Utf32ToUtf8(t), selStart, selLength);
  if (cut) Sync();  // the view shows the model again
}

void TMemo::Paint() {
  TCanvas& c = *Canvas();
  c.Font() = Font();
  c.Brush().Style = bsClear;
  int lineHeight = c.TextHeight("W");
  std::string text = Text();
  int y = 2;
  size_t from = 0;
  // Using <= paints one empty line for empty text and one after a trailing "\n". Each line steps
  // down by the height of "W". No selection or password character is drawn.
  while (from <= text.size()) {
    size_t end = text.find('\n', from);
    if (end == std::string::npos) end = text.size();
    c.TextOut(2, y, text.substr(from, end - from));
    y += lineHeight;
    from = end + 1;
  }
  if (Border()) {
    c.Brush().Style = bsSolid;
    c.Brush().Color = clBtnShadow;
    c.FrameRect(ClientRect());
  }
}

}  // namespace vcl
