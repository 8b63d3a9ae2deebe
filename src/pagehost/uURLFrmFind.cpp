// The find bar of the URL page frame: its controls, its skin and the search steps. The page's
// own script counts and highlights (IPageView::FindCount, FindToTxt, ClearFindElement); the
// frame keeps the position and the counter, so the steps run without a web engine too.
#include <algorithm>
#include <cstdio>

#include "pagehost/uMainFrm.h"
#include "pagehost/uSkiffRes.h"
#include "pagehost/uURLFrm.h"
#include "platform/rtl/Strings.h"
#include "platform/rtl/Trace.h"
#include "skin/uSkinControl.h"

namespace pagehost {

namespace {

constexpr int kFindBarHeight = 35;
constexpr vcl::TColor kFindBorderColor = 12949760;
constexpr std::uint16_t kKeyF = 70;
constexpr int kCounterMargin = 8;  // between the counter's right edge and the frame's
// The designed places of the frame, the counter and the buttons after it. A counter wider than
// its box widens the frame to the right and moves the buttons along; the edit keeps its place
// (a native entry follows a shrinking width late, and would hide the counter's start).
constexpr int kFrameLeft = 51, kFrameWidth = 342;
constexpr int kCounterLeft = 286, kCounterHeight = 17;
constexpr int kFindButLeft = 403, kFirstButLeft = 471, kLastButLeft = 538;
constexpr char kFindFailedText[] = "查找失败，请重试";

// The button's cells from a 3-entry state list: up, hot, down.
template <class TButton, class TList>
void SetCells(TButton& b, int count, const TList& list) {
  b.DivisionCount = count;
  b.SetDivisionUp(list[0]);
  b.SetDivisionHot(list[1]);
  b.SetDivisionDown(list[2]);
}

}  // namespace

// ---- creation ---------------------------------------------------------------------------------

void TURLFrm::CreateFindPanel() {
  FindForm.SetName("FindForm");
  FindForm.SetBounds(0, 0, 800, kFindBarHeight);

  FindSkinPanel.SetName("FindSkinPanel");
  FindSkinPanel.SetPanelStyle(spsMain);
  FindSkinPanel.SetBounds(0, 0, 800, kFindBarHeight);
  FindSkinPanel.SetAlign(vcl::alTop);
  FindSkinPanel.TopBorderColor = FindSkinPanel.BottomBorderColor = kFindBorderColor;
  FindSkinPanel.LeftBorderColor = FindSkinPanel.RightBorderColor = kFindBorderColor;

  CloseFindPanelBut.SetName("CloseFindPanelBut");
  CloseFindPanelBut.SetBounds(25, 10, 16, 16);
  CloseFindPanelBut.SetHint("关闭");
  CloseFindPanelBut.SetParent(&FindSkinPanel);
  CloseFindPanelBut.OnClick = [this](vcl::TObject*) { HideFindPanel(); };

  FindFramePanel.SetName("FindFramePanel");
  FindFramePanel.SetBounds(kFrameLeft, 3, kFrameWidth, 29);
  FindFramePanel.SetAutoSize(true);
  FindFramePanel.SetParent(&FindSkinPanel);

  IcoImage.SetName("IcoImage");
  IcoImage.SetBounds(58, 11, 15, 15);
  IcoImage.ImgMain = SkiffResPicture("find_ico");
  IcoImage.SetParent(&FindSkinPanel);
  IcoImage.OnClick = [this](vcl::TObject*) { FocusFindEdit(); };

  FindEdt.SetName("FindEdt");
  FindEdt.SetBounds(87, 7, 194, 19);
  FindEdt.SetBorder(false);
  FindEdt.SetParent(&FindSkinPanel);
  FindEdt.OnChange = [this](vcl::TObject*) { FindEdtChange(); };
  FindEdt.OnKeyDown = [this](vcl::TObject*, std::uint16_t& key, vcl::TShiftState shift) {
    if (key == kKeyF && shift.Contains(vcl::ssCtrl)) {
      key = 0;
      ToggleFindPanel();
    }
  };

  FindCountLabel.SetName("FindCountLabel");
  FindCountLabel.SetAutoSize(false);
  FindCountLabel.SetBounds(kCounterLeft, 7, 102, kCounterHeight);
  FindCountLabel.SetAlignment(vcl::taRightJustify);
  FindCountLabel.SetTransparent(true);
  FindCountLabel.SetParentFont(false);
  FindCountLabel.Font().SetColor(vcl::clGray);
  FindCountLabel.SetParent(&FindSkinPanel);
  FindCountLabel.OnClick = [this](vcl::TObject*) { FocusFindEdit(); };

  struct {
    TLumoAutoSizeButton& b;
    const char* name;
    const char* caption;
    int left;
    void (TURLFrm::*click)();
  } buttons[] = {{FindBut, "FindBut", "查找", kFindButLeft, &TURLFrm::FindButClick},
                 {FirstBut, "FirstBut", "上一个", kFirstButLeft, &TURLFrm::FirstButClick},
                 {LastBut, "LastBut", "下一个", kLastButLeft, &TURLFrm::FindButClick}};
  for (auto& d : buttons) {
    d.b.SetName(d.name);
    d.b.SetBounds(d.left, 4, 61, 27);
    d.b.SetCaption(d.caption);
    d.b.SetAlignment(taCenter);
    d.b.SetParent(&FindSkinPanel);
    d.b.OnClick = [this, click = d.click](vcl::TObject*) { (this->*click)(); };
  }

  // Hidden above the page until Ctrl+F or the find command.
  m_Plug.Add(FindForm.NativeWidget(), kFindBarHeight, 0);
  m_Plug.SetVisible(FindForm.NativeWidget(), false);
  InitFindPanel();
}

// ---- skin ---------------------------------------------------------------------------------------

void TURLFrm::InitFindPanel() {
  // Names from the skin object as it is now, files from the host's skin folder as it is now; a
  // missing file keeps the control's look.
  const std::string folder = m_Host.SkinFolder();
  auto load = [&folder](const std::string& name) -> IGPBitmap {
    const std::string path = SkinPicturePath(folder, name);
    return path.empty() ? nullptr : gp::TGPBitmap::FromFile(path);
  };
  if (g_SkinControl) {
    const TSkinControl& skin = *g_SkinControl;
    const TDistinctive& d = skin.m_Distinctive;
    if (std::string back = SkinPicturePath(folder, d.findbackname); !back.empty()) {
      FindSkinPanel.SetTileRect(d.findbackcorner);
      FindSkinPanel.SetsMain(back);
    }
    if (IGPBitmap frame = load(skin.m_Toolbar.urlframe.statusimage)) {
      FindFramePanel.ImgMain = frame;
      FindFramePanel.SetTileRect(skin.m_Toolbar.urlframe.corner);
      FindFramePanel.SetDivisionImg(true);
      FindFramePanel.Invalidate();
    }
    for (TLumoAutoSizeButton* b : {&FindBut, &FirstBut, &LastBut}) {
      IGPBitmap strip = load(d.findbtnname);  // each button its own bitmap
      if (!strip) break;
      b->ImgMain = strip;
      b->SetDivisionRect(d.findbtncorner);
      b->SetDivisionImg(true);
      SetCells(*b, d.findbtnstatuscount, d.findbtnstatuslist);
      b->Invalidate();
    }
    const TSysBtn& close = skin.m_Address.colsebtn;
    if (IGPBitmap strip = load(close.statusimage)) {
      CloseFindPanelBut.ImgMain = strip;
      CloseFindPanelBut.SetDivisionImg(true);
      SetCells(CloseFindPanelBut, close.statuscount, close.statuslist);
      CloseFindPanelBut.Invalidate();
    }
  }
  for (TLumoAutoSizeButton* b : {&FindBut, &FirstBut, &LastBut}) {
    b->SetParentFont(false);
    b->Font().SetName(m_Host.m_FontName);
    b->Font().SetSize(m_Host.m_FontSize);
  }
  FindEdt.Font().SetName(m_Host.m_FontName);
  FindEdt.Font().SetSize(m_Host.m_FontSize);
  FindCountLabel.Font().SetName(m_Host.m_FontName);
  FindCountLabel.Font().SetSize(m_Host.m_FontSize);
  const vcl::TRect frame = FindFramePanel.BoundsRect();
  IcoImage.SetTop(frame.Top + 7);
  IcoImage.SetLeft(frame.Left + 10);
  FindEdt.SetTop(frame.Top + 6);
  FindEdt.SetLeft(IcoImage.Left() + IcoImage.Width() + 10);
  SetCounterText(FindCountLabel.Caption());
}

void TURLFrm::SetCounterText(const std::string& text) {
  FindCountLabel.SetCaption(text);
  // The right-aligned counter ends clear of the frame's border, not on it, and is as wide as
  // its text in the user's font ("第1200个/共1200个" at 12 points is more than its designed box).
  const vcl::TSize size = FindCountLabel.TextSize();
  const int designedRight = kFrameLeft + kFrameWidth;
  const int right = std::max(designedRight - kCounterMargin, kCounterLeft + size.cx);
  const vcl::TRect frame = FindFramePanel.BoundsRect();
  FindFramePanel.SetBounds(frame.Left, frame.Top, right + kCounterMargin - frame.Left, frame.Height());
  const int top = frame.Top + 6;
  const int height = std::clamp(size.cy, kCounterHeight, std::max(kCounterHeight, frame.Bottom - top));
  FindCountLabel.SetBounds(kCounterLeft, top, right - kCounterLeft, height);
  const int shift = right + kCounterMargin - designedRight;
  for (auto [button, left] : {std::pair{&FindBut, kFindButLeft}, {&FirstBut, kFirstButLeft}, {&LastBut, kLastButLeft}})
    button->SetLeft(left + shift);
}

// ---- showing and hiding -----------------------------------------------------------------------

bool TURLFrm::FindBarVisible() const { return m_Plug.IsVisible(const_cast<TURLFrm*>(this)->FindForm.NativeWidget()); }

void TURLFrm::ShowFindPanel() {
  m_bFindShowing = true;
  FindEdt.SetText("");
  SetCounterText("");
  InitFindElement();
  if (!FindForm.Visible()) FindForm.SetVisible(true);
  // A tab in the background shows its bar together with its page.
  if (FrameShowing()) m_Plug.SetVisible(FindForm.NativeWidget(), true);
  FindEdt.SetFocus();
}

void TURLFrm::HideFindPanel() {
  m_bFindShowing = false;
  m_Plug.SetVisible(FindForm.NativeWidget(), false);
  if (FindForm.Visible()) FindForm.SetVisible(false);
  InitFindElement();
  FindEdt.SetText("");
  SetCounterText("");
  FocusPage();
}

void TURLFrm::ToggleFindPanel() {
  if (m_bFindShowing)
    HideFindPanel();
  else
    ShowFindPanel();
}

void TURLFrm::FocusFindEdit() {
  FindEdt.SetFocus();
  FindEdt.SelectAll();
}

// ---- searching --------------------------------------------------------------------------------

void TURLFrm::NewFindGeneration() {
  ++m_FindGeneration;
  m_FindReplies.clear();
  m_FindApplied = m_FindSent;
}

void TURLFrm::InitFindElement() {
  iBookCount = 0;
  sCurrFindTxt.clear();
  NewFindGeneration();
}

void TURLFrm::ClearFindElement() {
  NewFindGeneration();
  m_FindElementList.clear();
  if (m_Page->HasDocument()) m_Page->ClearFindElement();
}

void TURLFrm::AddFindElement(const TFindElement& element) { m_FindElementList.push_back(element); }

void TURLFrm::SetFindCount(int total, int current) {
  char text[64];
  std::snprintf(text, sizeof text, "第%d个/共%d个", current, total);
  SetCounterText(text);
  rtl::Trace("find-count", total, text);
}

void TURLFrm::FindCount(const std::string& text, std::function<void(int)> done) {
  if (!m_Page->HasDocument()) {
    done(0);
    return;
  }
  // The reply waits for every earlier one of its generation; a newer generation drops it.
  const uint64_t generation = m_FindGeneration, seq = ++m_FindSent;
  std::weak_ptr<int> life = LifeToken();
  m_Page->FindCount(text, [this, life, generation, seq, done = std::move(done)](int total) {
    if (life.expired() || generation != m_FindGeneration || seq <= m_FindApplied) return;
    m_FindReplies[seq] = [done, total] { done(total); };
    while (!m_FindReplies.empty() && m_FindReplies.begin()->first == m_FindApplied + 1) {
      std::function<void()> run = std::move(m_FindReplies.begin()->second);
      m_FindReplies.erase(m_FindReplies.begin());
      ++m_FindApplied;
      run();
      if (life.expired() || generation != m_FindGeneration) return;
    }
  });
}

void TURLFrm::FindToTxt(const std::string& text, int n) {
  m_FindElementList.clear();
  if (!m_Page->HasDocument()) return;
  const uint64_t generation = m_FindGeneration;
  std::weak_ptr<int> life = LifeToken();
  m_Page->FindToTxt(text, n, [this, life, generation, n](int total) {
    if (life.expired() || generation != m_FindGeneration || total < 0) return;
    m_FindElementList.clear();
    for (int i = 1; i <= total; ++i) AddFindElement({i, i == n});
  });
}

void TURLFrm::FindStep(const std::string& text, bool forward) {
  // 1 and 2 at once: a new text starts over.
  if (rtl::Trim(sCurrFindTxt).empty() || rtl::Trim(sCurrFindTxt) != rtl::Trim(text)) iBookCount = 0;
  sCurrFindTxt = text;
  FindCount(text, [this, text, forward](int total) { ApplyFindCount(text, forward, total); });
}

void TURLFrm::ApplyFindCount(const std::string& text, bool forward, int total) {
  if (total < 0) {
    // The page could not be searched (its script held the call up, or the engine lost it):
    // said as such, never as 0 matches; the step stays where it was for the next try.
    SetCounterText(kFindFailedText);
    rtl::Trace("find-count", -1, kFindFailedText);
    return;
  }
  if (forward) {
    ++iBookCount;
    if (iBookCount > total) iBookCount = total == 0 ? 0 : 1;
  } else {
    --iBookCount;
    // Also when the page lost matches since the last step: the last one is the current.
    if (iBookCount < 1 || iBookCount > total) iBookCount = total;
  }
  SetFindCount(total, iBookCount);
  FindToTxt(text, iBookCount);
}

void TURLFrm::FindToEnd(const std::string& text) { FindStep(text, true); }

void TURLFrm::FindToBegin(const std::string& text) { FindStep(text, false); }

// ---- events -------------------------------------------------------------------------------------

void TURLFrm::FindEdtChange() {
  const std::string text = FindEdt.Text();
  if (rtl::Trim(text).empty()) {
    SetCounterText("");
    ClearFindElement();
    return;
  }
  InitFindElement();
  FindToEnd(text);
}

void TURLFrm::FindButClick() {
  const std::string text = FindEdt.Text();
  if (!rtl::Trim(text).empty()) FindToEnd(text);
}

void TURLFrm::FirstButClick() {
  const std::string text = FindEdt.Text();
  if (!rtl::Trim(text).empty()) FindToBegin(text);
}

}  // namespace pagehost
