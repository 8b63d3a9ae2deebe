// The online favourites forms, headless: keys, OK rules, results, the list and its picture.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>

#include "favourites/uFavoritesDownFrm.h"
#include "favourites/uFavoritesNetFrm.h"
#include "platform/rtl/Strings.h"
#include "platform/vcl/Headless.h"
#include "skin/uSkinControl.h"

namespace fs = std::filesystem;
namespace hl = vcl::headless;

namespace {

// Records every request as one line.
struct TRecorder : IFavoritesRequests {
  // Every request lands here as one text line, in call order, so a test can compare the whole
  // sequence at once.
  std::vector<std::string> Sent;
  // Holds the last window handed to SetListWindow, and zero once it is withdrawn.
  // SendFavoritesDownlist reads it to add " published", which shows whether the handle was set
  // before the list was asked for.
  vcl::HWND ListWnd = 0;
  // Keeps every value passed to SetListWindow, in order, so a later withdrawal (a zero) can be
  // checked after the form is gone.
  std::vector<vcl::HWND> ListWndLog;
  void SendFavoritesReg(const std::string& id, const std::string& paw) override { Sent.push_back("reg " + id + " " + paw); }
  void SendFavoritesOnline(const std::string& id, const std::string& paw) override {
    Sent.push_back("online " + id + " " + paw);
  }
  void SendFavoritesUpload(const std::string& n, const std::string& i, const std::string& p) override {
    // Only the file name is recorded, so the per-process temporary directory never enters an
    // expected string.
    Sent.push_back("upload " + n + "|" + i + "|" + fs::path(p).filename().string());
  }
  void SendFavoritesDownlist() override { Sent.push_back(std::string("downlist") + (ListWnd ? " published" : "")); }
  void SendFavoritesClear() override { Sent.push_back("clear"); }
  void SendFavoritesDelete(const std::string& n) override { Sent.push_back("delete " + n); }
  void SendFavoritesDownload(const std::string& n) override { Sent.push_back("download " + n); }
  void SetListWindow(vcl::HWND w) override {
    ListWnd = w;
    ListWndLog.push_back(w);
  }
};

// Builds a headless application before each test. Every form made in a test reports its requests
// to the one shared recorder.
class FavoritesFormsTest : public ::testing::Test {
 protected:
  vcl::TApplication app{vcl::TBackendKind::Headless};
  TRecorder rec;
};

}  // namespace

// The name typed as "  u1 " is sent as "u1", so the account is trimmed. Enter on an empty password
// changes nothing, and m_Result keeps its starting value tosExit until a request has actually gone
// out.
TEST_F(FavoritesFormsTest, LogInEnterOrderAndOkRules) {
  TFavoritesOnlineFrm f(rec);
  EXPECT_EQ(f.Width(), 324);
  EXPECT_EQ(f.Height(), 196);
  f.Show();
  EXPECT_TRUE(f.NameEdt.Focused());
  EXPECT_EQ(f.m_Result, tosExit);
  hl::TypeText(f, "  u1 ");
  hl::PressKey(f, vcl::VK_RETURN);
  EXPECT_TRUE(f.UserPawEdt.Focused());
  hl::PressKey(f, vcl::VK_RETURN);  // no password: nothing
  EXPECT_TRUE(rec.Sent.empty());
  EXPECT_TRUE(f.Visible());
  hl::TypeText(f, "p1");
  hl::PressKey(f, vcl::VK_RETURN);
  EXPECT_EQ(rec.Sent, std::vector<std::string>{"online u1 p1"});
  EXPECT_EQ(f.m_Result, tosOK);
  EXPECT_FALSE(f.Visible());
}

// An account that is blank after trimming blocks OK without sending anything. The register link
// alone sets tosReg, and Cancel leaves tosExit with nothing sent.
TEST_F(FavoritesFormsTest, LogInBlankAccountRegisterLinkAndCancel) {
  {
    TFavoritesOnlineFrm f(rec);
    f.Show();
    f.NameEdt.SetText("   ");
    f.UserPawEdt.SetText("p1");
    f.OKButClick();
    EXPECT_TRUE(rec.Sent.empty());
    EXPECT_EQ(f.m_Result, tosExit);
    f.RegLabelClick();
    EXPECT_EQ(f.m_Result, tosReg);
  }
  TFavoritesOnlineFrm g(rec);
  g.Show();
  g.CancelButClick();
  EXPECT_EQ(g.m_Result, tosExit);
  EXPECT_TRUE(rec.Sent.empty());
}

// Enter walks from name to password to confirmation, and a mismatch keeps the form open. "" and "
// " become equal once trimmed, so the request goes out with an empty password; the trailing space
// in "reg u1 " comes from the recorder's format.
TEST_F(FavoritesFormsTest, RegisterEnterOrderMismatchAndEmptyPasswords) {
  TFavoritesRegFrm f(rec);
  EXPECT_EQ(f.Width(), 297);
  EXPECT_EQ(f.Height(), 238);
  f.Show();
  hl::TypeText(f, "u1");
  hl::PressKey(f, vcl::VK_RETURN);
  EXPECT_TRUE(f.UserPawEdt.Focused());
  hl::TypeText(f, "a");
  hl::PressKey(f, vcl::VK_RETURN);
  EXPECT_TRUE(f.ConfirmEdt.Focused());
  hl::TypeText(f, "b");
  hl::PressKey(f, vcl::VK_RETURN);  // mismatch: nothing, still open
  EXPECT_TRUE(rec.Sent.empty());
  EXPECT_TRUE(f.Visible());
  f.UserPawEdt.SetText("");
  f.ConfirmEdt.SetText(" ");
  f.OKButClick();  // both empty after trimming: an empty password is sent
  EXPECT_EQ(rec.Sent, std::vector<std::string>{"reg u1 "});
  EXPECT_FALSE(f.Visible());
}

TEST_F(FavoritesFormsTest, UploadPresetNameFileRuleAndLimits) {
  // A directory named after the process id keeps parallel runs apart. Removing the XML first makes
  // the first form see no file.
  fs::path dir = fs::temp_directory_path() / ("qelm-favforms-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  std::string xml = (dir / "Favorites.xml").string();
  fs::remove(xml);
  std::tm t{};
  // These std::tm fields are offsets (years since 1900, months from zero), and -1 lets mktime
  // settle daylight saving. The injected clock then gives the form a fixed local time, so the
  // preset name is predictable.
  t.tm_year = 124, t.tm_mon = 2, t.tm_mday = 5, t.tm_hour = 14, t.tm_min = 7, t.tm_sec = 9, t.tm_isdst = -1;
  std::time_t when = std::mktime(&t);
  {
    TFavoritesUploadFrm f(rec, xml, [&] { return when; });
    EXPECT_EQ(f.Width(), 374);
    EXPECT_EQ(f.Height(), 225);
    f.Show();
    EXPECT_EQ(f.FavoritesNameEdt.Text(), "2024-03-05-14-07-09备份");
    // Nineteen digits and hyphens plus two Chinese characters make 21, so the whole preset is
    // selected. The count is in characters, not the 25 UTF-8 bytes.
    EXPECT_EQ(f.FavoritesNameEdt.SelLength(), 21);
    EXPECT_EQ(f.FavoritesNameEdt.SelStart(), 0);
    hl::PressKey(f, vcl::VK_RETURN);
    EXPECT_TRUE(f.IntroductionMemo.Focused());
    // Of 45 typed characters the memo keeps 40, so typing beyond the limit is dropped.
    hl::TypeText(f, std::string(45, 'x'));
    EXPECT_EQ(f.IntroductionMemo.Text(), std::string(40, 'x'));
    f.OKButClick();  // no file: closes, sends nothing
    EXPECT_TRUE(rec.Sent.empty());
    EXPECT_FALSE(f.Visible());
  }
  // Creating the file is what lets the second form's OK send an upload.
  std::ofstream(xml) << "<Favorites/>";
  {
    TFavoritesUploadFrm f(rec, xml, [&] { return when; });
    f.Show();
    f.FavoritesNameEdt.SetText("   ");
    f.OKButClick();  // a blank name: nothing, stays open
    EXPECT_TRUE(f.Visible());
    f.FavoritesNameEdt.SetText(" n1 ");
    f.IntroductionMemo.SetText(" i1 ");
    // Name and introduction both arrive trimmed.
    f.OKButClick();
    EXPECT_EQ(rec.Sent, std::vector<std::string>{"upload n1|i1|Favorites.xml"});
  }
  fs::remove_all(dir);
}

// ---- the list ------------------------------------------------------------------------------

namespace {

// The form reads GBK bytes, so the UTF-8 test text is converted first. The pointer travels in
// WPARAM and the byte count in LPARAM. The GBK copy is a local and exists only while SendMessage
// runs.
void Deliver(TFavoritesDownFrm& f, const std::string& utf8) {
  std::string gbk = rtl::Utf8ToGbk(utf8);
  vcl::SendMessage(f.Handle(), WM_FAVORITES_DOWNLIST, reinterpret_cast<vcl::WPARAM>(gbk.c_str()),
                   static_cast<vcl::LPARAM>(gbk.size()));
}

// Builds n list sections, each 名i with an empty introduction. The day is i % 9 + 1, so it stays a
// single digit after the "0" prefix; for example, i = 10 gives day 2.
std::string Rows(int n) {
  std::string s;
  for (int i = 0; i < n; ++i)
    s += "[s" + std::to_string(i) + "]\r\nFavoritesName=名" + std::to_string(i) + "\r\nTime=2024-01-0" +
         std::to_string(i % 9 + 1) + "\r\nIntroduction=\r\n";
  return s;
}

// Drops the alpha byte so that only the RGB colour is compared.
uint32_t Rgb(const vcl::TBitmap& pic, int x, int y) { return pic.PixelARGB(x, y) & 0xFFFFFF; }

}  // namespace

// The list form asks for its list from its constructor, and the recorder already sees its handle
// then. Destroying the form withdraws the handle, which leaves the log as {h, 0}.
TEST_F(FavoritesFormsTest, ListFormPublishesItsHandleBeforeAskingAndWithdrawsIt) {
  vcl::HWND h;
  {
    TFavoritesDownFrm f(rec);
    h = f.Handle();
    EXPECT_EQ(f.Width(), 519);
    EXPECT_EQ(f.Height(), 407);
    EXPECT_EQ(rec.Sent, std::vector<std::string>{"downlist published"});
    EXPECT_EQ(f.m_Result, tdsExit);
  }
  EXPECT_EQ(rec.ListWndLog, (std::vector<vcl::HWND>{h, 0}));
}

// Row b has no name and row c's name is blank after trimming, so both are dropped. Row d's 101
// Chinese characters are 202 GBK bytes, and each text is cut to 200 bytes. Two rows give a height
// of 160, that is 80 pixels a row, while an empty list reports 320.
TEST_F(FavoritesFormsTest, ListReceptionDropsBlankNamesAndCutsTexts) {
  TFavoritesDownFrm f(rec);
  std::string longName(150, 'a');
  // Building 303 NULs and then clearing leaves capacity for 101 three-byte UTF-8 characters, and
  // the appends below fill it.
  std::string cn(101 * 3, '\0');
  cn.clear();
  for (int i = 0; i < 101; ++i) cn += "长";
  Deliver(f, "[a]\r\nFavoritesName=x1\r\nTime=t1\r\nIntroduction=i1\r\n"
             "[b]\r\nTime=t2\r\n"
             "[c]\r\nFavoritesName=   \r\n"
             "[d]\r\nFavoritesName=" + cn + "\r\nIntroduction=" + cn + "\r\n");
  ASSERT_EQ(f.Items().size(), 2u);
  EXPECT_EQ(f.Items()[0]->sFavoritesName, "x1");
  EXPECT_EQ(f.Items()[0]->sTime, "t1");
  EXPECT_EQ(f.Items()[0]->sIntroduction, "i1");
  EXPECT_EQ(rtl::Utf8ToGbk(f.Items()[1]->sFavoritesName).size(), 200u);
  EXPECT_EQ(rtl::Utf8ToGbk(f.Items()[1]->sIntroduction).size(), 200u);
  EXPECT_EQ(f.ListHeight(), 160);
  Deliver(f, "");
  EXPECT_TRUE(f.Items().empty());
  EXPECT_EQ(f.ListHeight(), 320);
}

// Each of a row's three texts is cut to 200 GBK bytes on its own: a row whose one text is long
// keeps the other two whole.
TEST_F(FavoritesFormsTest, EachTextOfAListRowIsCutTo200GbkBytes) {
  // 101 characters are 202 GBK bytes. The expected cut is 100 characters, exactly 200 bytes, so no
  // character is split.
  std::string cn;
  for (int i = 0; i < 101; ++i) cn += "长";
  std::string cut;
  for (int i = 0; i < 100; ++i) cut += "长";
  const std::string keys[] = {"FavoritesName", "Time", "Introduction"};
  // Makes each key the long one in turn, while the other two stay "x".
  for (const std::string& longKey : keys) {
    SCOPED_TRACE(longKey);
    TFavoritesDownFrm f(rec);
    std::string row = "[a]\r\n";
    for (const std::string& k : keys) row += k + "=" + (k == longKey ? cn : std::string("x")) + "\r\n";
    Deliver(f, row);
    ASSERT_EQ(f.Items().size(), 1u);
    const TFavoritesItem& item = *f.Items()[0];
    EXPECT_EQ(item.sFavoritesName, longKey == "FavoritesName" ? cut : "x");
    EXPECT_EQ(item.sTime, longKey == "Time" ? cut : "x");
    EXPECT_EQ(item.sIntroduction, longKey == "Introduction" ? cut : "x");
  }
}

// GetExtList must cover the text exactly, keep each line narrower than the width, and fill each
// line greedily. The text mixes wide Chinese characters with narrow and wide Latin letters, at
// three widths. Empty text gives no lines at all.
TEST_F(FavoritesFormsTest, WrappingLosesAndRepeatsNothingAndFillsTheFirstLine) {
  TFavoritesDownFrm f(rec);
  vcl::TBitmap bmp(10, 10);
  vcl::TCanvas& c = bmp.Canvas();
  c.Font().SetName("宋体");
  c.Font().SetSize(9);
  std::string text;
  for (int i = 0; i < 60; ++i) text += (i % 3 == 0) ? "简" : (i % 3 == 1 ? "a" : "W");
  for (int width : {40, 100, 461}) {
    auto lines = TFavoritesDownFrm::GetExtList(c, text, width);
    std::string joined;
    for (auto& l : lines) {
      joined += l;
      EXPECT_LT(c.TextWidth(l), width);
    }
    EXPECT_EQ(joined, text) << width;
    if (lines.size() > 1) {
      // The first line plus the next character would reach the width.
      std::u32string next = rtl::Utf8ToUtf32(lines[1]).substr(0, 1);
      EXPECT_GE(c.TextWidth(lines[0] + rtl::Utf32ToUtf8(next)), width);
    }
  }
  EXPECT_TRUE(TFavoritesDownFrm::GetExtList(c, "", 100).empty());
}

// Rows are 80 pixels tall: row 0 spans y 0 to 79, row 1 spans 80 to 159, and so on. The samples at
// x = bx + 490 lie right of any text. An opaque green 8x8 mark makes the selection marker easy to
// find.
TEST_F(FavoritesFormsTest, StripesChosenRowAndMarkPixels) {
  auto mark = std::make_shared<gp::TGPBitmap>(8, 8);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) mark->SetPixel(x, y, 0xFF00FF00);  // opaque green
  TFavoritesDownFrm f(rec, mark);
  f.Show();
  Deliver(f, Rows(3));
  hl::ProcessMessages();
  const int bx = f.FavoritesScrollBox.Left(), by = f.FavoritesScrollBox.Top();
  vcl::TBitmap pic = hl::PaintWindow(f);
  // Row 0 white, row 1 stripe, at their right ends (no text there).
  EXPECT_EQ(Rgb(pic, bx + 490, by + 40), 0xFFFFFFu);
  EXPECT_EQ(Rgb(pic, bx + 490, by + 120), 0xF7F8FAu);
  EXPECT_EQ(Rgb(pic, bx + 490, by + 200), 0xFFFFFFu);
  // Below the last row: the box's own stripe colour.
  EXPECT_EQ(Rgb(pic, bx + 490, by + 300), 0xF7F8FAu);
  // A press does nothing; the release chooses.
  hl::MouseDown(f, vcl::mbLeft, bx + 200, by + 120);
  EXPECT_TRUE(f.m_FavoritesName.empty());
  hl::MouseUp(f, vcl::mbLeft, bx + 200, by + 120);
  EXPECT_EQ(f.m_FavoritesName, "名1");
  pic = hl::PaintWindow(f);
  EXPECT_EQ(Rgb(pic, bx + 400, by + 120), 0x000080u);  // navy
  // The mark: right edge 20 px inside the row's right edge, top 5 px below its top.
  const int right = f.FavoritesScrollBox.ClientWidth();
  // The mark's right edge is 20 pixels inside, so its last column is right - 21 and its first is
  // right - 28. Its top is row 1's y 80 + 5. One pixel further right, or one above, is already
  // navy.
  EXPECT_EQ(Rgb(pic, bx + right - 21, by + 80 + 5), 0x00FF00u);
  EXPECT_EQ(Rgb(pic, bx + right - 28, by + 80 + 12), 0x00FF00u);
  EXPECT_EQ(Rgb(pic, bx + right - 19, by + 80 + 5), 0x000080u);
  EXPECT_EQ(Rgb(pic, bx + right - 21, by + 80 + 4), 0x000080u);
  // White text on navy: some white pixels where the name is drawn.
  bool white = false;
  // Scans the start of row 1's text band for at least one white pixel.
  for (int x = bx + 10; x < bx + 150 && !white; ++x)
    for (int y = by + 85; y < by + 100; ++y)
      if (Rgb(pic, x, y) == 0xFFFFFFu) white = true;
  EXPECT_TRUE(white);
  // The chosen row again, or the line between rows: nothing changes.
  hl::Click(f, bx + 300, by + 130);
  EXPECT_EQ(f.m_FavoritesName, "名1");
  // A click on y = 160, the shared edge of rows 1 and 2, leaves the choice unchanged.
  hl::Click(f, bx + 300, by + 160);  // y = 160: the edge between rows 1 and 2
  EXPECT_EQ(f.m_FavoritesName, "名1");
  EXPECT_TRUE(f.Items()[1]->bSelected);
  // Another row: the old one goes back to its stripe.
  hl::Click(f, bx + 300, by + 20);
  EXPECT_EQ(f.m_FavoritesName, "名0");
  pic = hl::PaintWindow(f);
  EXPECT_EQ(Rgb(pic, bx + 400, by + 120), 0xF7F8FAu);
  EXPECT_EQ(Rgb(pic, bx + 400, by + 40), 0x000080u);
}

// With no row chosen, OK gives an exit and Delete sends nothing. ChooseRowAt(100, 100) picks row
// 1, since 100 / 80 = 1. Delete and Clear each ask for the list again afterwards.
TEST_F(FavoritesFormsTest, DownloadDeleteClearAndExits) {
  {
    TFavoritesDownFrm f(rec);
    f.Show();
    Deliver(f, Rows(2));
    f.OKButClick();  // no row: an exit
    EXPECT_EQ(f.m_Result, tdsExit);
    f.DelBtnClick();  // no row: nothing
    EXPECT_EQ(rec.Sent, std::vector<std::string>{"downlist published"});
  }
  rec.Sent.clear();
  {
    TFavoritesDownFrm f(rec);
    f.Show();
    Deliver(f, Rows(2));
    f.ChooseRowAt(100, 100);
    f.DelBtnClick();
    f.ClearBtnClick();
    EXPECT_EQ(rec.Sent, (std::vector<std::string>{"downlist published", "delete 名1", "downlist published", "clear",
                                                  "downlist published"}));
    // A new list forgets the chosen row.
    Deliver(f, Rows(1));
    EXPECT_TRUE(f.m_FavoritesName.empty());
    f.OKButClick();
    EXPECT_EQ(f.m_Result, tdsExit);
  }
  {
    TFavoritesDownFrm f(rec);
    f.Show();
    Deliver(f, Rows(2));
    f.ChooseRowAt(100, 20);
    // Close sets tdsExit even with a row chosen, while a later OK still gives tdsOK.
    f.Close();  // Escape or the window's close: an exit even with a row chosen
    EXPECT_EQ(f.m_Result, tdsExit);
    f.OKButClick();
    EXPECT_EQ(f.m_Result, tdsOK);
    EXPECT_EQ(f.m_FavoritesName, "名0");
  }
  // The context menu's entries act as the buttons.
  rec.Sent.clear();
  TFavoritesDownFrm f(rec);
  Deliver(f, Rows(2));
  f.ChooseRowAt(100, 20);
  // Popup entry 0 acts as Delete and entry 2 as Clear.
  f.ListPopupMenu.Items()[0].Click();
  f.ListPopupMenu.Items()[2].Click();
  EXPECT_EQ(rec.Sent, (std::vector<std::string>{"downlist published", "delete 名0", "downlist published", "clear",
                                                "downlist published"}));
}

// 1000 rows of 80 pixels give 80000. Scrolling to 40040 puts row 500's top (40000) 40 pixels above
// the box, so box y 20 is white row 500. Box y 60 is content y 40100, which falls in row 501.
TEST_F(FavoritesFormsTest, AThousandRowListPaintsOnlyWhatShows) {
  TFavoritesDownFrm f(rec);
  f.Show();
  Deliver(f, Rows(1000));
  EXPECT_EQ(f.ListHeight(), 80000);
  f.FavoritesScrollBox.SetScrollPos({0, 80 * 500 + 40});
  vcl::TBitmap pic = hl::PaintWindow(f);
  const int bx = f.FavoritesScrollBox.Left(), by = f.FavoritesScrollBox.Top();
  // Row 500 (even, white) starts 40 px above the box's top; row 501 (striped) follows.
  EXPECT_EQ(Rgb(pic, bx + 460, by + 20), 0xFFFFFFu);
  EXPECT_EQ(Rgb(pic, bx + 460, by + 60), 0xF7F8FAu);
  hl::Click(f, bx + 200, by + 60);
  EXPECT_EQ(f.m_FavoritesName, "名501");
}

// ---- the favourites dialog under the forms, with the shipped skin ----

namespace {

// The global skin is loaded before any form exists. It is reset in the destructor, before the base
// fixture's application is destroyed.
class FavoritesFormsSkinTest : public FavoritesFormsTest {
 protected:
  FavoritesFormsSkinTest() {
    g_SkinControl = std::make_unique<TSkinControl>();
    g_SkinControl->SetSkinFolder(std::string(QELM_SOURCE_DIR) + "/assets/Skin/Default");
    g_SkinControl->LoadSkinXml();
  }
  ~FavoritesFormsSkinTest() override { g_SkinControl.reset(); }
};

// One of each form, and what it sent or chose before its close button was pressed.
struct TAnyForm {
  // The list owns each form; Exited checks that form's result after its close button is pressed.
  std::unique_ptr<TShellDialog> Form;
  std::function<bool()> Exited;
};

// Online and list forms are filled so that their OK would send or choose something, which makes a
// close that sends nothing meaningful. The raw pointers stay valid after std::move, because moving
// a unique_ptr keeps the object where it is. Forms with no result to check answer true.
std::vector<TAnyForm> EveryForm(TRecorder& rec) {
  std::vector<TAnyForm> all;
  auto online = std::make_unique<TFavoritesOnlineFrm>(rec);
  online->NameEdt.SetText("u1");
  online->UserPawEdt.SetText("p1");
  auto* o = online.get();
  all.push_back({std::move(online), [o] { return o->m_Result == tosExit; }});
  auto reg = std::make_unique<TFavoritesRegFrm>(rec);
  reg->NameEdt.SetText("u1");
  all.push_back({std::move(reg), [] { return true; }});
  all.push_back({std::make_unique<TFavoritesUploadFrm>(rec, "/nonexistent/Favorites.xml"), [] { return true; }});
  auto down = std::make_unique<TFavoritesDownFrm>(rec);
  auto* d = down.get();
  Deliver(*d, Rows(2));
  d->ChooseRowAt(100, 20);
  all.push_back({std::move(down), [d] { return d->m_Result == tdsExit; }});
  return all;
}

}  // namespace

TEST_F(FavoritesFormsSkinTest, TheFormsAreSkinnedCentredAndAboveTheMainWindow) {
  // With a 1280x1024 work area a centred form sits at (1280 - Width) / 2; for example, the
  // 324-wide login form sits at 478.
  hl::SetWorkArea({0, 0, 1280, 1024});
  for (TAnyForm& a : EveryForm(rec)) {
    TShellDialog& f = *a.Form;
    const std::string title = f.Caption();
    f.Show();
    hl::ProcessMessages();
    EXPECT_TRUE(hl::WindowOf(f).KeepAbove) << title;
    EXPECT_EQ(f.Left(), (1280 - f.Width()) / 2) << title;
    EXPECT_EQ(f.Top(), (1024 - f.Height()) / 2) << title;
    EXPECT_EQ(f.CaptionLabel.Caption(), title);
    // The backdrop's nine-grid, not the bare white form: its caption band at the left edge.
    const vcl::TColor band = hl::PaintWindow(f).Canvas().Pixel(2, 20);
    EXPECT_NE(band, vcl::clWhite) << title;
    // Push buttons take the [normal] button cells; the close button the caption bar's picture.
    EXPECT_EQ(f.PushUpCell(), g_SkinControl->m_Normal.btnlist[1] == 255 ? -1 : int(g_SkinControl->m_Normal.btnlist[1]));
    EXPECT_NE(f.CloseBut.ImgMain, nullptr) << title;
  }
}

TEST_F(FavoritesFormsSkinTest, TheCloseButtonIsAnExitOnEveryForm) {
  for (TAnyForm& a : EveryForm(rec)) {
    TShellDialog& f = *a.Form;
    rec.Sent.clear();
    f.Show();
    hl::ProcessMessages();
    ASSERT_TRUE(f.Visible());
    const vcl::TRect b = f.CloseBut.BoundsRect();
    // Clicks the close button's centre. The form must hide, report an exit and send nothing.
    hl::Click(f, (b.Left + b.Right) / 2, (b.Top + b.Bottom) / 2);
    hl::ProcessMessages();
    EXPECT_FALSE(f.Visible()) << f.Caption();
    EXPECT_TRUE(a.Exited()) << f.Caption();
    EXPECT_TRUE(rec.Sent.empty()) << f.Caption() << ": " << (rec.Sent.empty() ? "" : rec.Sent[0]);
  }
}

TEST_F(FavoritesFormsSkinTest, DraggingTheBackdropMovesTheForm) {
  for (TAnyForm& a : EveryForm(rec)) {
    TShellDialog& f = *a.Form;
    f.Show();
    hl::ProcessMessages();
    const vcl::TRect before = f.BoundsRect();
    // Left of the buttons' row, below the controls: bare backdrop on every form.
    const int x = 5, y = f.Height() - 6;
    hl::MouseDown(f, vcl::mbLeft, x, y);
    hl::MouseMove(f, x + 10, y - 10, {vcl::ssLeft});
    hl::MouseMove(f, x + 30, y - 20, {vcl::ssLeft});
    hl::MouseUp(f, vcl::mbLeft, x + 30, y - 20);
    hl::ProcessMessages();
    EXPECT_NE(f.BoundsRect().Left, before.Left) << f.Caption();
  }
}
