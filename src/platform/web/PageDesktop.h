// Desktop services of the page host's frames: the file chooser of "save as" and a plain sheet
// of one colour for a plug. (Their popup menus are vcl's own popup windows.)
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/web/WebBrowser.h"

namespace web {

// A save dialog; done runs once with the chosen path or with an empty text. With pictures,
// the dialog offers the picture kinds as filters.
void ChooseSaveFile(const std::string& title, const std::string& suggestedName, bool pictures,
                    std::function<void(const std::string& path)> done);

// A sheet of one colour that fills its place in a plug; a left click fires OnClick.
class TColourSheet {
 public:
  explicit TColourSheet(uint32_t rgb);  // 0xRRGGBB
  ~TColourSheet();
  TColourSheet(const TColourSheet&) = delete;
  TColourSheet& operator=(const TColourSheet&) = delete;

  NativeWidget Widget() const;
  std::function<void()> OnClick;

  struct TImpl;

 private:
  std::unique_ptr<TImpl> m_Impl;
};

}  // namespace web
