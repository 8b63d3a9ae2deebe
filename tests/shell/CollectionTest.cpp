// The recommended sites on the headless backend with the shipped skin and fixtures of
// tests/shell/data: folders and numbering (blank names skipped, duplicates), the bar's layout,
// the folder menus and "推荐" posting the same $0464 that opens the site in the hot tab,
// GBK-declared files, long titles and addresses, non-web addresses, and missing or malformed
// files.
#include <string>
#include <vector>

#include "NavFixture.h"
#include "platform/rtl/Strings.h"

namespace hl = vcl::headless;

namespace {

std::string Fixture(const std::string& name) {
  std::string data;
  rtl::ReadFileContents(std::string(QELM_TEST_DATA) + "/" + name, data);
  return data;
}

class CollectionTest : public NavFixture {
 protected:
  TMainFrm& StartWith(const std::string& bytes) {
    rtl::ReplaceFileContents(rtl::PathJoin(folder.Path(), "Collection.xml"), bytes);
    return Start();
  }
  // Titles (and tags) of a menu's items, in order.
  static std::vector<std::pair<std::string, intptr_t>> Items(const vcl::TPopupMenu& menu) {
    std::vector<std::pair<std::string, intptr_t>> out;
    for (int i = 0; i < menu.Items().Count(); ++i) out.emplace_back(menu.Items()[i].Caption, menu.Items()[i].Tag);
    return out;
  }
  // The OpenURL commands since the last call.
  std::vector<std::string> Opened() {
    std::vector<std::string> out;
    for (auto& c : Commands())
      if (c.rfind("OpenURL ", 0) == 0) out.push_back(c);
    return out;
  }
  void ChooseItem(vcl::TMenuItem& item) {
    item.Click();
    hl::ProcessMessages();
  }
};

}  // namespace

TEST_F(CollectionTest, FoldersAndSitesInFileOrderBlankNamesSkippedNumbersGapless) {
  TMainFrm& f = StartWith(Fixture("collection-utf8.xml"));
  ASSERT_EQ(f.m_CollectionList.size(), 3u);
  EXPECT_EQ(f.m_CollectionList[0]->sDir, "新闻");
  EXPECT_EQ(f.m_CollectionList[1]->sDir, "Video");
  EXPECT_EQ(f.m_CollectionList[2]->sDir, "新闻");
  // The duplicate's site went to the first folder; the second folder's menu stays empty.
  using Row = std::pair<std::string, intptr_t>;
  EXPECT_EQ(Items(*f.m_CollectionList[0]->pMemu),
            (std::vector<Row>{{"新浪", 1}, {"同名", 2}, {"同名", 3}, {"dup", 6}}));
  EXPECT_EQ(Items(*f.m_CollectionList[1]->pMemu), (std::vector<Row>{{"Script", 4}, {"v", 5}}));
  EXPECT_TRUE(Items(*f.m_CollectionList[2]->pMemu).empty());
  const TCollectionNode& sina = *f.m_CollectionList[0]->CollectionList[0];
  EXPECT_EQ(sina.sUrl, "http://127.0.0.1/sina");
  EXPECT_EQ(sina.sIcon, "sina.ico");
  EXPECT_EQ(f.m_CollectionList[0]->pMemu->Items()[0].ImageIndex, 0);
  EXPECT_FALSE(f.m_CollectionList[0]->pMemu->AutoHotkeys);
  EXPECT_EQ(f.m_CollectionList[0]->pMemu->Images, &f.FavoritesImageList);
  // "推荐": each folder (image 1, tag 0), then its sites as in its menu.
  EXPECT_EQ(Items(*f.CollectionMemu),
            (std::vector<Row>{{"新闻", 0}, {"新浪", 1}, {"同名", 2}, {"同名", 3}, {"dup", 6},
                              {"Video", 0}, {"Script", 4}, {"v", 5}, {"新闻", 0}}));
  EXPECT_EQ(f.CollectionMemu->Items()[0].ImageIndex, 1);
  EXPECT_EQ(f.CollectionMemu->Items()[1].ImageIndex, 0);
  EXPECT_TRUE(prompts.empty());
}

TEST_F(CollectionTest, ButtonsSitOnTheBarEachThirtyWiderThanItsNameAndTenApart) {
  TMainFrm& f = StartWith(Fixture("collection-utf8.xml"));
  ASSERT_EQ(f.m_CollectionList.size(), 3u);
  f.Canvas()->Font().SetName(g_FontName);
  f.Canvas()->Font().SetSize(g_FontSize);
  int x = 96;
  for (size_t i = 0; i < f.m_CollectionList.size(); ++i) {
    const TLumoMemuButton& b = *f.m_CollectionList[i]->pCollectionBut;
    const int w = f.Canvas()->TextWidth(f.m_CollectionList[i]->sDir);
    EXPECT_EQ(b.Left(), x) << i;
    EXPECT_EQ(b.Top(), 106) << i;
    EXPECT_EQ(b.Height(), 24) << i;
    EXPECT_EQ(b.Width(), w + 30) << i;
    EXPECT_EQ(b.Caption(), f.m_CollectionList[i]->sDir);
    EXPECT_EQ(b.Tag, intptr_t(i));
    EXPECT_GT(w, 0);
    x = b.Left() + b.Width() + 10;
  }
}

TEST_F(CollectionTest, FolderMenuAndTheMainMenuOpenTheSameSiteInTheHotTab) {
  TMainFrm& f = StartWith(Fixture("collection-utf8.xml"));
  const std::string hot = Id(HotTabID());
  Opened();
  // Two sites of one title each open their own address.
  ChooseItem(f.m_CollectionList[0]->pMemu->Items()[2]);
  EXPECT_EQ(Opened(), (std::vector<std::string>{"OpenURL " + hot + " http://127.0.0.1/same2 sheet"}));
  ChooseItem(f.CollectionMemu->Items()[3]);
  EXPECT_EQ(Opened(), (std::vector<std::string>{"OpenURL " + hot + " http://127.0.0.1/same2 sheet"}));
  ChooseItem(f.m_CollectionList[0]->pMemu->Items()[1]);
  EXPECT_EQ(Opened(), (std::vector<std::string>{"OpenURL " + hot + " http://127.0.0.1/same1 sheet"}));
  EXPECT_EQ(f.AddressText(), "http://127.0.0.1/same1");
  // A folder entry of "推荐" opens nothing; neither does a javascript: site.
  ChooseItem(f.CollectionMemu->Items()[0]);
  ChooseItem(f.m_CollectionList[1]->pMemu->Items()[0]);
  EXPECT_TRUE(Opened().empty());
  ChooseItem(f.m_CollectionList[1]->pMemu->Items()[1]);
  EXPECT_EQ(Opened(), (std::vector<std::string>{"OpenURL " + hot + " https://127.0.0.1/v sheet"}));
}

TEST_F(CollectionTest, AFolderButtonDropsItsOwnMenuAndReleasesTheOthers) {
  TMainFrm& f = StartWith(Fixture("collection-utf8.xml"));
  TCollectionDir& first = *f.m_CollectionList[0];
  TCollectionDir& video = *f.m_CollectionList[1];
  first.pCollectionBut->SetMemuState(msSelected);
  ClickControl(*video.pCollectionBut);
  EXPECT_TRUE(video.pMemu->IsOpen());
  EXPECT_FALSE(first.pMemu->IsOpen());
  EXPECT_EQ(first.pCollectionBut->MemuState(), msNone);
  // Choosing a site releases every folder button.
  video.pCollectionBut->SetMemuState(msSelected);
  ChooseItem(video.pMemu->Items()[1]);
  EXPECT_EQ(video.pCollectionBut->MemuState(), msNone);
  video.pMemu->CloseMenu();
  // The duplicate's button is its own folder: the first folder's menu does not open.
  ClickControl(*f.m_CollectionList[2]->pCollectionBut);
  EXPECT_FALSE(first.pMemu->IsOpen());
  // While the window closes, buttons and sites do nothing.
  f.m_bClose = true;
  Opened();
  ClickControl(*video.pCollectionBut);
  EXPECT_FALSE(video.pMemu->IsOpen());
  ChooseItem(first.pMemu->Items()[0]);
  EXPECT_TRUE(Opened().empty());
  f.m_bClose = false;
}

TEST_F(CollectionTest, GbkDeclaredFileIsConverted) {
  TMainFrm& f = StartWith(Fixture("collection-gbk.xml"));
  ASSERT_EQ(f.m_CollectionList.size(), 2u);
  EXPECT_EQ(f.m_CollectionList[0]->sDir, "购物");
  EXPECT_EQ(f.m_CollectionList[1]->sDir, "视频");
  EXPECT_EQ(f.m_CollectionList[0]->CollectionList[0]->sTitle, "淘宝网");
  EXPECT_EQ(f.m_CollectionList[1]->CollectionList[0]->iTag, 2);
}

TEST_F(CollectionTest, LongTitleIsCutOnACharacterBoundaryAndALongAddressOpensWhole) {
  std::string title;
  for (int i = 0; i < 150; ++i) title += "长";  // 300 GBK bytes
  std::string url = "http://127.0.0.1/";
  while (url.size() < 300) url += "abcdefghij";
  url.resize(300);
  TMainFrm& f = StartWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?><r><d name=\"" + title + "\"><s><title>A" + title +
                          "</title><url>" + url + "</url></s></d></r>");
  ASSERT_EQ(f.m_CollectionList.size(), 1u);
  const TCollectionNode& node = *f.m_CollectionList[0]->CollectionList[0];
  // "A" + 99 characters of two bytes: 199 bytes, the next would pass 200.
  EXPECT_EQ(rtl::Utf8ToGbk(node.sTitle).size(), 199u);
  EXPECT_EQ(node.sTitle, "A" + rtl::CutToGbkBytes(title, 198));
  EXPECT_EQ(rtl::Utf8ToGbk(f.m_CollectionList[0]->sDir).size(), 200u);
  EXPECT_EQ(node.sUrl, url);
  const std::string hot = Id(HotTabID());
  Opened();
  ChooseItem(f.m_CollectionList[0]->pMemu->Items()[0]);
  EXPECT_EQ(Opened(), (std::vector<std::string>{"OpenURL " + hot + " " + url + " sheet"}));
}

TEST_F(CollectionTest, MissingOrMalformedFileGivesNoButtonsAndAnEmptyMenu) {
  for (const char* name : {"", "collection-malformed.xml"}) {
    if (*name)
      rtl::ReplaceFileContents(rtl::PathJoin(folder.Path(), "Collection.xml"), Fixture(name));
    TMainFrm& f = Start();
    EXPECT_TRUE(f.m_CollectionList.empty()) << name;
    EXPECT_EQ(f.CollectionMemu->Items().Count(), 0) << name;
    EXPECT_TRUE(prompts.empty()) << name;
  }
}
