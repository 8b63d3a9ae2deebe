/*
 * Implements the menu model: shortcut text, access-key parsing, an image list that copies and
 * greys bitmaps, the item tree and popup menus. Items own their sub-items through unique_ptr and
 * keep a raw parent pointer. Only the root item, embedded in a TPopupMenu, holds menu_, so
 * GetParentMenu climbs to the root to find the menu. Every insert, delete or clear calls Changed,
 * which closes the menu if it is open, because the open levels hold pointers to rows. Each popup
 * menu enters a process-wide registry with its owner form when made and leaves it when destroyed;
 * opening and closing go to the detail functions of MenuPopup.
 */
#include "platform/vcl/Menus.h"

#include <algorithm>
#include <cassert>

#include <cairo.h>

#include "platform/vcl/Forms.h"
#include "platform/vcl/MenuPopup.h"
#include "platform/rtl/Strings.h"

namespace vcl {

// ---- shortcuts and access keys -----------------------------------------------------------------

namespace {

std::string KeyName(std::uint16_t key) {
  if ((key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9')) return std::string(1, char(key));
  // VK_F1 itself gives "F1" and the 24th key gives "F24"; keys 96 to 105 give "Num 0" to "Num 9".
  if (key >= VK_F1 && key < VK_F1 + 24) return "F" + std::to_string(key - VK_F1 + 1);
  if (key >= 96 && key <= 105) return "Num " + std::to_string(key - 96);
  switch (key) {
    case VK_BACK: return "BkSp";
    case VK_TAB: return "Tab";
    case VK_RETURN: return "Enter";
    case VK_ESCAPE: return "Esc";
    case VK_SPACE: return "Space";
    case VK_PRIOR: return "PgUp";
    case VK_NEXT: return "PgDn";
    case VK_END: return "End";
    case VK_HOME: return "Home";
    case VK_LEFT: return "Left";
    case VK_UP: return "Up";
    case VK_RIGHT: return "Right";
    case VK_DOWN: return "Down";
    case VK_INSERT: return "Ins";
    case VK_DELETE: return "Del";
    // An empty name makes ShortCutToText return an empty string for the whole shortcut.
    default: return "";
  }
}

}  // namespace

std::string ShortCutToText(TShortCut shortCut) {
  // The low 13 bits hold the key, because the flags start at 0x2000. For example, ShortCut('C',
  // scCtrl) is 0x4043, which gives key 0x43 and the text "Ctrl+C". Prefixes always come in the
  // order Shift, Ctrl, Alt.
  std::string name = KeyName(std::uint16_t(shortCut & 0x1FFF));
  if (name.empty()) return "";
  std::string out;
  if (shortCut & scShift) out += "Shift+";
  if (shortCut & scCtrl) out += "Ctrl+";
  if (shortCut & scAlt) out += "Alt+";
  return out + name;
}

char32_t AccessKeyOf(std::string_view caption) {
  // The loop stops one short of the end, so a trailing "&" yields 0. "&&" is skipped as a pair, so
  // "E&xit" gives 'X' and "A&&B" gives 0.
  for (size_t i = 0; i + 1 < caption.size(); ++i) {
    if (caption[i] != '&') continue;
    if (caption[i + 1] == '&') {
      ++i;
      continue;
    }
    // Decoding the rest as UTF-8 returns a whole code point after "&", even when it spans several
    // bytes. Only a to z are upper-cased.
    std::u32string rest = rtl::Utf8ToUtf32(caption.substr(i + 1));
    if (rest.empty()) return 0;
    char32_t c = rest[0];
    return c >= 'a' && c <= 'z' ? c - 32 : c;
  }
  return 0;
}

std::string StripAccessMarks(std::string_view caption) {
  std::string out;
  for (size_t i = 0; i < caption.size(); ++i) {
    if (caption[i] != '&') {
      out += caption[i];
    } else if (i + 1 < caption.size() && caption[i + 1] == '&') {
      out += '&';
      ++i;
    }
  }
  return out;
}

// ---- TImageList ------------------------------------------------------------------------------

void TImageList::SetSize(int width, int height) {
  if (width == width_ && height == height_) return;
  width_ = width;
  height_ = height;
  // The stored copies were cut or padded to the old size, so a new size discards them.
  images_.clear();
}

int TImageList::Add(const TBitmap& image) {
  auto copy = std::make_unique<TBitmap>(width_, height_);
  if (image.Surface()) {
    cairo_t* cr = cairo_create(copy->Surface());
    // SOURCE replaces the pixels, alpha included, instead of blending them. The rectangle covers
    // only the overlap, so a larger image is cut.
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_surface(cr, image.Surface(), 0, 0);
    cairo_rectangle(cr, 0, 0, std::min(width_, image.Width()), std::min(height_, image.Height()));
    cairo_fill(cr);
    cairo_destroy(cr);
    cairo_surface_mark_dirty(copy->Surface());
  }
  images_.push_back(std::move(copy));
  return int(images_.size()) - 1;
}

const TBitmap* TImageList::Image(int index) const {
  return index >= 0 && index < Count() ? images_[index].get() : nullptr;
}

void TImageList::Draw(TCanvas& canvas, int x, int y, int index, bool enabled) const {
  const TBitmap* img = Image(index);
  if (!img) return;
  if (enabled) {
    canvas.Draw(x, y, *img);
    return;
  }
  TBitmap grey(img->Width(), img->Height());
  for (int py = 0; py < img->Height(); ++py)
    for (int px = 0; px < img->Width(); ++px) {
      std::uint32_t p = img->PixelARGB(px, py);
      // The grey level is the mean of R, G and B, moved halfway to white: 100 becomes 177. Alpha
      // is halved, so 0xFF becomes 0x7F.
      std::uint32_t v = (((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF)) / 3;
      v = v + (255 - v) / 2;
      grey.SetPixelARGB(px, py, (((p >> 24) / 2) << 24) | (v << 16) | (v << 8) | v);
    }
  canvas.Draw(x, y, grey);
}

// ---- TMenuItem -------------------------------------------------------------------------------

TMenuItem::~TMenuItem() {
  // A destroyed item of an open menu closes it: its rows would point at nothing.
  if (parent_) parent_->Changed();
  items_.clear();
}

void TMenuItem::Changed() {
  if (TPopupMenu* m = GetParentMenu(); m && m->IsOpen()) m->CloseMenu();
}

TMenuItem* TMenuItem::Items(int index) const {
  assert(index >= 0 && index < Count() && "menu item index out of range");
  return index >= 0 && index < Count() ? items_[index].get() : nullptr;
}

TMenuItem& TMenuItem::Add(std::unique_ptr<TMenuItem> item) { return Insert(Count(), std::move(item)); }

TMenuItem& TMenuItem::Add(std::string_view caption, TNotifyEvent onClick) {
  auto item = std::make_unique<TMenuItem>();
  item->Caption = caption;
  item->OnClick = std::move(onClick);
  return Add(std::move(item));
}

TMenuItem& TMenuItem::Insert(int index, std::unique_ptr<TMenuItem> item) {
  // Index is clamped, so -1 inserts first and any index past the end appends.
  assert(item && !item->parent_ && "a menu item has one parent");
  index = std::clamp(index, 0, Count());
  item->parent_ = this;
  // The reference is taken before the move, because item is empty after it.
  TMenuItem& ref = *item;
  items_.insert(items_.begin() + index, std::move(item));
  Changed();
  return ref;
}

void TMenuItem::Delete(int index) {
  if (index < 0 || index >= Count()) return;
  // Parent_ is cleared before the item dies at scope end, so its destructor does not call Changed
  // a second time.
  std::unique_ptr<TMenuItem> gone = std::move(items_[index]);
  items_.erase(items_.begin() + index);
  gone->parent_ = nullptr;
  Changed();
}

void TMenuItem::Clear() {
  if (items_.empty()) return;
  auto gone = std::move(items_);
  items_.clear();
  // As in Delete, the detached items are destroyed only after Changed, and with no parent.
  for (auto& i : gone) i->parent_ = nullptr;
  Changed();
}

int TMenuItem::IndexOf(const TMenuItem* item) const {
  for (int i = 0; i < Count(); ++i)
    if (items_[i].get() == item) return i;
  return -1;
}

TPopupMenu* TMenuItem::GetParentMenu() const {
  const TMenuItem* i = this;
  while (i->parent_) i = i->parent_;
  return i->menu_;
}

void TMenuItem::Click() {
  if (OnClick) OnClick(this);
}

// ---- TPopupMenu ------------------------------------------------------------------------------

namespace {

struct TMenuEntry {
  TPopupMenu* Menu;
  const TForm* Owner;
};
std::vector<TMenuEntry>& Registry() {
  static std::vector<TMenuEntry> menus;
  return menus;
}

TPopupFrameRenderer& FrameRenderer() {
  static TPopupFrameRenderer renderer;
  return renderer;
}

}  // namespace

TPopupMenu::TPopupMenu(TForm* owner) : owner_(owner) {
  items_.menu_ = this;
  // Owner() uses this weak token to return null once the form is gone.
  if (owner) ownerLife_ = owner->LifeToken();
  Registry().push_back({this, owner});
}

TPopupMenu::~TPopupMenu() {
  CloseMenu();
  auto& r = Registry();
  r.erase(std::remove_if(r.begin(), r.end(), [&](const TMenuEntry& e) { return e.Menu == this; }), r.end());
  // Menu_ is cleared first, so the Changed call made by Clear finds no menu to close.
  items_.menu_ = nullptr;
  items_.Clear();
}

TForm* TPopupMenu::Owner() const { return ownerLife_.expired() ? nullptr : owner_; }

void TPopupMenu::Popup(int X, int Y) {
  // OnPopup may destroy this menu; the token stops OpenMenu from touching a freed object.
  auto life = LifeToken();
  if (OnPopup) OnPopup(this);
  if (life.expired()) return;
  detail::OpenMenu(*this, {X, Y});
}

void TPopupMenu::CloseMenu() { detail::CloseMenu(*this); }

// Only one menu is open at a time, so this compares against that menu.
bool TPopupMenu::IsOpen() const { return detail::OpenMenuOf() == this; }

std::vector<TPopupMenu*> PopupMenusOf(const TForm& form) {
  std::vector<TPopupMenu*> out;
  for (const TMenuEntry& e : Registry())
    if (e.Owner == &form) out.push_back(e.Menu);
  return out;
}

void SetPopupFrameRenderer(TPopupFrameRenderer renderer) { FrameRenderer() = std::move(renderer); }
const TPopupFrameRenderer& PopupFrameRenderer() { return FrameRenderer(); }

}  // namespace vcl
