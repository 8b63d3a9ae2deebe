// The history's index from a text to its entry, against a plain map: inserts, finds and removals
// in any order, with enough keys in a table small for them that runs of neighbouring slots are
// long and a removal has keys behind it to move back.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <vector>

#include "shell/uHistoryFile.h"

namespace {

TEST(HistoryIndexTest, AgreesWithAMapThroughInsertsFindsAndRemovals) {
  // The keys' bytes stay put for the index: they live in this vector, never resized.
  std::vector<std::string> keys;
  keys.reserve(6000);
  for (int i = 0; i < 6000; ++i)
    keys.push_back("http://site" + std::to_string(i % 37) + ".test/p/" + std::to_string(i));
  std::vector<int> items(keys.size());
  THistoryIndex index(16);
  std::map<std::string, void*> model;
  std::mt19937 random(58);
  for (int step = 0; step < 60000; ++step) {
    const size_t k = random() % keys.size();
    const std::string& key = keys[k];
    void* item = &items[k];
    switch (random() % 3) {
      case 0: {
        const bool added = model.emplace(key, item).second;
        ASSERT_EQ(index.Insert(key, item), added) << key;
        break;
      }
      case 1: {
        const bool present = model.erase(key) == 1;
        ASSERT_EQ(index.Delete(key), present) << key;
        break;
      }
      default: {
        void* found = reinterpret_cast<void*>(1);
        const auto it = model.find(key);
        ASSERT_EQ(index.Find(key, found), it != model.end()) << key;
        ASSERT_EQ(found, it != model.end() ? it->second : nullptr);
      }
    }
    ASSERT_EQ(index.Count(), int32_t(model.size()));
    // Now and then every key is looked for: a removal must not have cut another key off.
    if (step % 5000 == 0)
      for (size_t i = 0; i < keys.size(); ++i) {
        void* found = nullptr;
        ASSERT_EQ(index.Find(keys[i], found), model.count(keys[i]) == 1) << keys[i];
      }
  }
  index.Clear();
  EXPECT_EQ(index.Count(), 0);
  void* found = nullptr;
  EXPECT_FALSE(index.Find(keys[0], found));
  EXPECT_TRUE(index.Insert(keys[0], &items[0]));
}

TEST(HistoryIndexTest, ABlankKeyNamesNothingAndAMovedIndexKeepsItsKeys) {
  int a = 0, b = 0;
  THistoryIndex index;
  const std::string blank = "  \t", key = "http://a.test/";
  EXPECT_TRUE(index.Insert(blank, &a));
  void* found = nullptr;
  EXPECT_FALSE(index.Find(blank, found));
  EXPECT_FALSE(index.Find("", found));
  EXPECT_TRUE(index.Insert(key, &b));
  EXPECT_FALSE(index.Insert(key, &a));  // the first stays
  THistoryIndex moved = std::move(index);
  ASSERT_TRUE(moved.Find(key, found));
  EXPECT_EQ(found, &b);
  EXPECT_EQ(moved.Count(), 2);
}

// An entry goes into both indexes, or, when its title or its address names one already, into
// neither.
TEST(HistoryIndexTest, AnEntryIsIndexedWholeOrNotAtAll) {
  THistoryIndex titles, addresses;
  auto first = MakeHistoryItem("Title", "http://a.test/");
  auto sameTitle = MakeHistoryItem("Title", "http://b.test/");
  auto sameAddress = MakeHistoryItem("Other", "http://a.test/");
  auto untitled1 = MakeHistoryItem("", "http://c.test/");
  auto untitled2 = MakeHistoryItem(" ", "http://d.test/");
  EXPECT_TRUE(IndexHistoryItem(titles, addresses, first.get()));
  EXPECT_FALSE(IndexHistoryItem(titles, addresses, sameTitle.get()));
  EXPECT_FALSE(IndexHistoryItem(titles, addresses, sameAddress.get()));
  EXPECT_TRUE(IndexHistoryItem(titles, addresses, untitled1.get()));
  EXPECT_TRUE(IndexHistoryItem(titles, addresses, untitled2.get()));
  void* found = nullptr;
  EXPECT_FALSE(addresses.Find("http://b.test/", found));  // not left behind by the refused one
  EXPECT_EQ(addresses.Count(), 3);
  EXPECT_EQ(titles.Count(), 1);
  EXPECT_TRUE(HistoryKnows(titles, addresses, "Title", "http://new.test/"));
  EXPECT_TRUE(HistoryKnows(titles, addresses, "New", "http://d.test/"));
  EXPECT_FALSE(HistoryKnows(titles, addresses, "", "http://new.test/"));
}

}  // namespace
