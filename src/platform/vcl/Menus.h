// The menu model: items (TMenuItem), image lists (TImageList) and popup menus (TPopupMenu).
//
// A popup menu belongs to the form it is made for (PopupMenusOf lists them, so a form-wide
// component can find every menu of its form). Popup(X, Y) fires OnPopup, then opens the menu in
// our own popup windows (MenuPopup.cpp) and returns at once: there is no nested loop. Choosing
// an item closes every level, then posts its OnClick. Shortcuts are shown, never bound.
//
// Owner-draw: when a menu's OwnerDraw is set, an item's OnMeasureItem and OnDrawItem (when
// assigned) measure and paint it; each handler carries an owner token, so a component can tell
// its own handlers from anyone else's (std::function cannot be compared).
// Menus and items live on the window thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/vcl/Controls.h"

namespace vcl {

class TMenuItem;
class TPopupMenu;
class TForm;

// key + these flags
using TShortCut = std::uint16_t;
constexpr TShortCut scShift = 0x2000, scCtrl = 0x4000, scAlt = 0x8000;
constexpr TShortCut ShortCut(std::uint16_t key, TShortCut flags) { return TShortCut(key | flags); }
// "Ctrl+C", "Shift+Ctrl+F5", "Del"; empty for 0 or an unknown key.
std::string ShortCutToText(TShortCut shortCut);

// The caption's access key (the character after a single "&", upper-cased for ASCII); 0 for none.
char32_t AccessKeyOf(std::string_view caption);
// The caption as shown: "&" marks dropped, "&&" becomes "&".
std::string StripAccessMarks(std::string_view caption);

// A handler with the token of whoever installed it.
template <class Fn>
class TOwnedHandler {
 public:
  TOwnedHandler() = default;
  template <class F, class = std::enable_if_t<std::is_constructible_v<std::function<Fn>, F>>>
  TOwnedHandler(F&& f) : fn_(std::forward<F>(f)) {}  // NOLINT: a plain handler has no owner
  TOwnedHandler(std::function<Fn> f, const void* owner) : fn_(std::move(f)), owner_(owner) {}
  TOwnedHandler(std::nullptr_t) {}  // NOLINT

  explicit operator bool() const { return bool(fn_); }
  const void* Owner() const { return owner_; }
  template <class... A>
  auto operator()(A&&... a) const {
    return fn_(std::forward<A>(a)...);
  }

 private:
  std::function<Fn> fn_;
  const void* owner_ = nullptr;
};

using TMenuDrawItemEvent = TOwnedHandler<void(TObject* Sender, TCanvas& ACanvas, TRect ARect, bool Selected)>;
using TMenuMeasureItemEvent = TOwnedHandler<void(TObject* Sender, TCanvas& ACanvas, int& Width, int& Height)>;

// ---- TImageList -------------------------------------------------------------------------------

class TImageList : public TObject {
 public:
  TImageList() = default;
  TImageList(int width, int height) : width_(width), height_(height) {}
  int Width() const { return width_; }
  int Height() const { return height_; }
  // A new size drops the images.
  void SetSize(int width, int height);
  int Count() const { return int(images_.size()); }
  // A copy of the picture, cut or padded to the list's size; returns its index.
  int Add(const TBitmap& image);
  const TBitmap* Image(int index) const;
  // Blended by alpha; a disabled image is drawn in grey at half strength.
  void Draw(TCanvas& canvas, int x, int y, int index, bool enabled = true) const;

 private:
  int width_ = 16, height_ = 16;
  std::vector<std::unique_ptr<TBitmap>> images_;
};

// ---- TMenuItem --------------------------------------------------------------------------------

class TMenuItem : public TObject {
 public:
  TMenuItem() = default;
  ~TMenuItem() override;
  TMenuItem(const TMenuItem&) = delete;
  TMenuItem& operator=(const TMenuItem&) = delete;

  std::string Name;
  std::string Caption;  // "-" is a separator
  std::intptr_t Tag = 0;
  bool Enabled = true;
  bool Visible = true;
  bool Checked = false;
  bool RadioItem = false;
  bool Default = false;
  int ImageIndex = -1;
  TBitmap Bitmap;  // 0 x 0 when the item has none
  TShortCut ShortCut = 0;
  std::string Hint;

  bool IsLine() const { return Caption == "-"; }

  // sub-items: owned by this item
  int Count() const { return int(items_.size()); }
  TMenuItem* Items(int index) const;
  TMenuItem& operator[](int index) const { return *Items(index); }
  TMenuItem& Add(std::unique_ptr<TMenuItem> item);
  // A new sub-item with this caption (and click handler).
  TMenuItem& Add(std::string_view caption, TNotifyEvent onClick = nullptr);
  TMenuItem& Insert(int index, std::unique_ptr<TMenuItem> item);
  void Delete(int index);  // frees the item
  void Clear();
  int IndexOf(const TMenuItem* item) const;
  TMenuItem* Parent() const { return parent_; }
  int MenuIndex() const { return parent_ ? parent_->IndexOf(this) : -1; }
  TPopupMenu* GetParentMenu() const;

  TNotifyEvent OnClick;
  TMenuDrawItemEvent OnDrawItem;
  TMenuMeasureItemEvent OnMeasureItem;
  virtual void Click();  // fires OnClick

  std::weak_ptr<int> LifeToken() const { return life_; }

 private:
  friend class TPopupMenu;
  void Changed();  // a sub-item went or came: an open menu showing it closes
  std::vector<std::unique_ptr<TMenuItem>> items_;
  TMenuItem* parent_ = nullptr;
  TPopupMenu* menu_ = nullptr;  // set on the root item only
  std::shared_ptr<int> life_ = std::make_shared<int>(0);
};

// ---- TPopupMenu -------------------------------------------------------------------------------

enum TBiDiMode { bdLeftToRight, bdRightToLeft };

class TPopupMenu : public TObject {
 public:
  explicit TPopupMenu(TForm* owner = nullptr);
  ~TPopupMenu() override;
  TPopupMenu(const TPopupMenu&) = delete;
  TPopupMenu& operator=(const TPopupMenu&) = delete;

  TForm* Owner() const;
  TMenuItem& Items() { return items_; }
  const TMenuItem& Items() const { return items_; }
  TImageList* Images = nullptr;
  bool OwnerDraw = false;
  bool AutoHotkeys = true;  // stored only: no access key is ever added
  TBiDiMode BiDiMode = bdLeftToRight;
  bool IsRightToLeft() const { return BiDiMode == bdRightToLeft; }
  std::intptr_t Tag = 0;

  // X, Y in screen coordinates. Fires OnPopup, then shows the menu (closing any other open
  // menu); returns once it shows. Virtual for test doubles.
  virtual void Popup(int X, int Y);
  // Closes the menu's levels without a choice.
  void CloseMenu();
  bool IsOpen() const;

  TNotifyEvent OnPopup;
  // Set when a right-button release opened the menu: the control it was opened over.
  TControl* PopupComponent = nullptr;
  // After the menu closed, chosen or not.
  TNotifyEvent OnClose;

  std::weak_ptr<int> LifeToken() const { return life_; }

 private:
  TMenuItem items_;
  TForm* owner_ = nullptr;
  std::weak_ptr<int> ownerLife_;
  std::shared_ptr<int> life_ = std::make_shared<int>(0);
};

// The popup menus made for this form, in the order they were made.
std::vector<TPopupMenu*> PopupMenusOf(const TForm& form);

// How a popup window's frame is drawn over its items: a form-wide skin component installs one
// (returns true when it drew); without one the window draws a 1-pixel grey line.
using TPopupFrameRenderer = std::function<bool(TCanvas& canvas, int width, int height, bool rightToLeft)>;
void SetPopupFrameRenderer(TPopupFrameRenderer renderer);
const TPopupFrameRenderer& PopupFrameRenderer();

}  // namespace vcl
