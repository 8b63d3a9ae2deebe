// TStringList as far as payload building and simple line lists need it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace rtl {

class TStringList {
 public:
  int Add(std::string_view s);
  void Clear() { lines_.clear(); }
  int Count() const { return static_cast<int>(lines_.size()); }
  const std::string& operator[](int i) const { return lines_.at(static_cast<size_t>(i)); }
  std::string& operator[](int i) { return lines_.at(static_cast<size_t>(i)); }
  // Every line followed by CR LF, as the class library writes its Text.
  std::string Text() const;
  // Splits at CR LF, LF or CR; a final line end adds no empty line.
  void SetText(std::string_view text);
  const std::vector<std::string>& Lines() const { return lines_; }

 private:
  std::vector<std::string> lines_;
};

}  // namespace rtl
