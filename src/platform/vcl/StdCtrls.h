// The single-line edit. The control keeps the model (text, selection, limits); the GTK backend
// shows it in a GtkEntry and reports the user's edits back, the headless backend edits the
// model directly from injected keys. Positions and lengths count characters.
#pragma once

#include <string>
#include <string_view>

#include "platform/rtl/Strings.h"
#include "platform/vcl/Controls.h"

namespace vcl {

class TEdit : public TWinControl {
 public:
  TEdit();

  std::string Text() const;
  void SetText(std::string_view text);  // fires OnChange when it differs
  // Limits what the user types (0 = no limit); SetText is not cut, as in the class library.
  int MaxLength() const { return maxLength_; }
  void SetMaxLength(int n);
  // Non-zero: every character shows as this one.
  char32_t PasswordChar() const { return passwordChar_; }
  void SetPasswordChar(char32_t c);
  bool ReadOnly() const { return readOnly_; }
  void SetReadOnly(bool r);
  // A thin native frame (true, the default) or none, for edits inside skinned frames.
  bool Border() const { return border_; }
  void SetBorder(bool b);

  int SelStart() const { return selStart_; }
  int SelLength() const { return selLength_; }
  void SetSelStart(int start);  // also empties the selection, as the class library does
  void SetSelLength(int length);
  void SelectAll();
  std::string SelText() const;
  void SetSelText(std::string_view text);  // replaces the selection

  TNotifyEvent OnChange;
  bool CanFocus() const override { return Enabled() && Visible(); }

  // The model's own editing, for keys nothing swallowed (headless; GTK's entry edits itself).
  void ModelKeyDown(std::uint16_t key, TShiftState shift);
  virtual void ModelChar(char32_t ch);
  // Backend: the user changed the text or moved the selection in the native entry.
  virtual void NativeChanged(std::string_view text, int selStart, int selLength);

  // Model access for backends.
  const std::u32string& Chars() const { return text_; }

 protected:
  void Paint() override;  // the headless picture: background, text, selection
  bool IsNative() const override { return true; }
  std::unique_ptr<TWidgetPeer> CreatePeer(TBackend& backend, TWidgetPeer* parentPeer) override;
  void FontChanged() override;
  void ColorChanged() override;

 protected:
  void Replace(int start, int length, const std::u32string& with, bool user);
  void Sync();

 private:
  std::u32string text_;
  int selStart_ = 0, selLength_ = 0;
  int anchor_ = 0;
  int maxLength_ = 0;
  char32_t passwordChar_ = 0;
  bool readOnly_ = false;
  bool border_ = true;
};

// A multi-line edit (a GtkTextView under GTK). The model is the edit's: MaxLength counts
// characters, and it holds also against what the native view lets the user paste; Return
// types a line break.
class TMemo : public TEdit {
 public:
  TMemo();
  void ModelChar(char32_t ch) override;
  void NativeChanged(std::string_view text, int selStart, int selLength) override;

 protected:
  void Paint() override;  // the headless picture: the lines from the top
  std::unique_ptr<TWidgetPeer> CreatePeer(TBackend& backend, TWidgetPeer* parentPeer) override;
};

// UTF-8 <-> UTF-32, invalid bytes become U+FFFD.
using rtl::Utf32ToUtf8;
using rtl::Utf8ToUtf32;

}  // namespace vcl
