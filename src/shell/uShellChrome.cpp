/*
 * Keeps one sheet of the page area visible at a time and tracks which sheet is active.
 */
#include "shell/uShellChrome.h"

#include <algorithm>

// ---- page area ----

TShellPageArea::TShellPageArea() {
  SetName("URLPageControl");
  SetColor(vcl::clWhite);
}

std::unique_ptr<vcl::TEmbedSocket> TShellPageArea::NewSheet() {
  auto sheet = std::make_unique<vcl::TEmbedSocket>();
  sheet->SetColor(vcl::clWhite);
  sheet->SetVisible(false);
  sheet->SetParent(this);
  sheet->SetAlign(vcl::alClient);
  // Forwards focus entry with the sheet as sender, only when a handler is set.
  sheet->OnEnter = [this](vcl::TObject* s) {
    if (OnPageEnter) OnPageEnter(s);
  };
  return sheet;
}

void TShellPageArea::SetActivePage(vcl::TEmbedSocket* sheet) {
  if (sheet == m_Active) {
    if (sheet && !sheet->Visible()) sheet->SetVisible(true);
    return;
  }
  // Show the new page before hiding the old one, so the area never flashes empty.
  if (sheet) sheet->SetVisible(true);
  if (m_Active) m_Active->SetVisible(false);
  m_Active = sheet;
}

void TShellPageArea::SheetGone(vcl::TEmbedSocket* sheet) {
  // Clearing the pointer keeps SetActivePage from hiding a sheet that no longer exists.
  if (m_Active == sheet) m_Active = nullptr;
}
