/*
 * Builds and drives the shell's three small boxes. The prompt's label breaks its caption into
 * lines by measured pixel width, keeping closing punctuation with the character before it, and
 * paints them centred vertically. The confirmation counts down once a second on its yes button and
 * posts one answer per showing to its parent. The about box fills its version line from a format.
 * ShowCaption on the confirmation must run after its properties are set, since it copies the count
 * and clears the answered flag that Answer checks.
 */
#include "shell/uMessageFrms.h"

#include <algorithm>
#include <string>
#include <vector>

#include "controls/TextCut.h"
#include "platform/rtl/Strings.h"

#include "shell/uMainThread.h"
#include "shell/uShellRes.h"

// ---- the message box ---------------------------------------------------------------------------

TPromptFrm::TPromptFrm()
    : TOneButtonDialog(SHELL_CAPTION, TDialogCells::BackButton, ResPicture("logo"), ResPicture("prompt")) {
  SetName("PromptFrm");
  CentreOnScreen();
  RzLabel1.SetParent(this);
  // Three lines of the dialogs' font (18 pixels each) about the middle of the one the box was
  // drawn for (53, 17 high), above the button.
  RzLabel1.SetBounds(101, 30, 248, 60);
  RzLabel1.SetCaption(TAboutFrm::VersionLine(""));
  AddLabel(RzLabel1);
  InitDialog();
}

// Works on code points, so a break never splits a UTF-8 sequence; widths are measured on c, so the
// result depends on the font already assigned to it.
std::vector<std::string> TPromptLabel::Lines(vcl::TCanvas& c) const {
  auto width = [&c](std::string_view t) { return c.TextWidth(t); };
  std::vector<std::string> lines;
  const std::u32string chars = rtl::Utf8ToUtf32(Caption());
  // Whole lines that fit the label's height, never fewer than one: a 60-pixel label with 20-pixel
  // lines gives 3.
  const int most = std::max(1, Height() / LineHeight(c));
  // Room kept at the end of a line for a closing mark pulled up to it.
  const int fill = Width() - c.TextWidth("。");
  size_t at = 0;
  auto closing = [&chars](size_t i) {
    return std::u32string_view(U"。，、；：！？）」』”’》").find(chars[i]) != std::u32string_view::npos;
  };
  while (at < chars.size() && int(lines.size()) < most) {
    // Each line takes at least one character, so the loop always advances even when a single
    // character is wider than fill; it then grows while the text up to the next character still
    // fits within fill.
    size_t end = at + 1;
    while (end < chars.size() && width(rtl::Utf32ToUtf8(chars.substr(at, end + 1 - at))) <= fill) ++end;
    // A closing mark stays with the text before it: no line starts with "。" or "，". Marks
    // that do not fit after the line ("）。") take the character before them to the next line.
    size_t pulled = end;
    while (pulled < chars.size() && closing(pulled)) ++pulled;
    // When the line plus its trailing marks overflows the full Width and the line has more than
    // one character, end steps back until a character that is not a closing mark starts the next
    // line, carrying the marks after it; a one-character line keeps its marks.
    if (pulled > end && end > at + 1 && width(rtl::Utf32ToUtf8(chars.substr(at, pulled - at))) > Width()) {
      do --end;
      while (end > at + 1 && closing(end));
    } else {
      // Otherwise the marks, if any, join this line; the room reserved in fill lets a mark sit
      // past it.
      end = pulled;
    }
    if (int(lines.size()) == most - 1) end = chars.size();  // the last line takes the rest, cut
    lines.push_back(CutTextToWidth(rtl::Utf32ToUtf8(chars.substr(at, end - at)), Width() + 1, width));
    at = end;
  }
  return lines;
}

// Measures on a fresh canvas carrying the label's font, so callers outside painting get the same
// breaks Paint draws.
std::vector<std::string> TPromptLabel::Lines() const {
  vcl::TCanvas c;
  c.Font().Assign(Font());
  return Lines(c);
}

// Text height plus two pixels of spacing, never below 1, so the division in Lines cannot be by
// zero.
int TPromptLabel::LineHeight(vcl::TCanvas& c) { return std::max(1, c.TextHeight("M") + 2); }

void TPromptLabel::Paint() {
  vcl::TCanvas& c = *Canvas();
  c.Font().Assign(Font());
  // A clear brush draws the text over the label's background without filling behind each line.
  c.Brush().Style = vcl::bsClear;
  const std::vector<std::string> lines = Lines(c);
  const int lineHeight = LineHeight(c);
  // Centres the block vertically: Height 60 and two lines of 20 give y = 10; each line is clipped
  // to the client rectangle and drawn one pixel lower.
  int y = (Height() - int(lines.size()) * lineHeight) / 2;
  for (const std::string& line : lines) {
    c.TextRect(ClientRect(), 0, y + 1, line);
    y += lineHeight;
  }
}

void TPromptFrm::SetShowCaption(const std::string& text) {
  FShowCaption = text;
  RzLabel1.SetCaption(text);
}

void TPromptFrm::SetParentHandle(vcl::HWND handle) {
  m_ParentHandle = handle;
  // Takes the application's form whose window handle equals handle; a zero handle, no application
  // or no match leaves the owner null.
  vcl::TForm* owner = nullptr;
  if (handle && vcl::Application)
    for (vcl::TForm* f : vcl::Application->Forms())
      if (f->Handle() == handle) owner = f;
  SetOwnerWindow(owner);
}

// ---- TSelectFrm -----------------------------------------------------------------------------------

TSelectFrm::TSelectFrm() : TQuestionDialog("SelectFrm", 44, "是", "否", ResPicture("logo")) {
  OKBut.OnClick = [this](vcl::TObject*) { OKButClick(); };
  CancelBut.OnClick = [this](vcl::TObject*) { CancelButClick(); };
  // The close button answers no, through CloseButClick.
  CloseBut.OnClick = [this](vcl::TObject*) { CloseButClick(); };
  // The timer stays off until ShowCaption; each tick is one second of the countdown.
  SelectTimer.SetEnabled(false);
  SelectTimer.SetInterval(1000);
  SelectTimer.OnTimer = [this](vcl::TObject*) { SelectTimerTimer(); };
  InitDialog();
}

void TSelectFrm::ShowCaption() {
  RzLabel1.SetCaption(FSelectCaption);
  OKBut.SetCaption("是(" + std::to_string(FSelectMaxCount) + ")");
  // Restarts the count and reopens the answer for this showing.
  iCurrTimer = FSelectMaxCount;
  m_Answered = false;
  SelectTimer.SetEnabled(true);
}

void TSelectFrm::SelectTimerTimer() {
  // With SelectMaxCount 5 the button reads 4, 3, 2, 1 on the first four ticks and the fifth
  // answers yes; a count of 0 or less answers yes on the first tick.
  --iCurrTimer;
  if (iCurrTimer > 0) {
    OKBut.SetCaption("是(" + std::to_string(iCurrTimer) + ")");
    return;
  }
  Answer(true);
}

void TSelectFrm::SendMsgToParent(bool bOK) {
  // Without a parent handle nothing is posted; Answer still hides the box.
  if (FSelectParentHandle == 0) return;
  vcl::PostMessage(FSelectParentHandle, FSelectMsgID, bOK ? 1 : 0, 0);
}

void TSelectFrm::OKButClick() { Answer(true); }
void TSelectFrm::CancelButClick() { Answer(false); }

void TSelectFrm::Answer(bool bOK) {
  // One answer per showing, whichever of the countdown and the buttons comes first.
  if (!m_Answered) SendMsgToParent(bOK);
  m_Answered = true;
  // Stopping the timer keeps a later tick from answering again; the box hides after every call,
  // repeated or not.
  SelectTimer.SetEnabled(false);
  Hide();
}

// ---- TAboutFrm ------------------------------------------------------------------------------------

std::string TAboutFrm::VersionLine(const std::string& currVer) {
  std::string line = kAboutVersionFormat;
  // The format holds one %s and it is replaced, so an empty version leaves nothing between the
  // surrounding brackets.
  line.replace(line.find("%s"), 2, currVer);
  return line;
}

TAboutFrm::TAboutFrm(const std::string& currVer)
    : TOneButtonDialog(SHELL_CAPTION, TDialogCells::NormalButton, ResPicture("logo"), ResPicture("prompt")),
      m_CurrVer(currVer) {
  SetName("AboutFrm");
  RzLabel1.SetParent(this);
  RzLabel1.SetBounds(101, 50, 260, 17);
  RzLabel2.SetParent(this);
  RzLabel2.SetBounds(101, 76, 260, 17);
  RzLabel2.SetCaption("kvt3391工作室");
  // Lets the user drag the box by its caption label.
  AddDragControl(CaptionLabel);
  AddLabel(RzLabel1);
  AddLabel(RzLabel2);
  InitDialog();
  RzLabel1.SetCaption(VersionLine(m_CurrVer));
}
