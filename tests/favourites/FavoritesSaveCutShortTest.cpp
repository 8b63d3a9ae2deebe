// A save of Favorites.xml that fails halfway through its writing (the disk full, a size limit)
// leaves the old file whole: the new text goes to a file of its own and only a whole one takes
// the old one's place. The failure is made with a file-size limit in a child process.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "favourites/uFavoritesTree.h"
#include "FavoritesTestSupport.h"

namespace {

using namespace favourites;
using namespace favtest;

// Loads path, adds enough entries to make the text larger than limit, and saves it with every
// file write capped at limit bytes; the child's exit code is 0 when Save said false, 1 when it
// said true, higher when the set-up failed.
int SaveUnderSizeLimit(const std::string& path, rlim_t limit, int entries) {
  const pid_t child = fork();
  if (child < 0) return -1;
  if (child == 0) {
    TFavoritesStore store;
    if (store.Load(path) != TLoadResult::Loaded) _exit(4);
    for (int i = 0; i < entries; ++i)
      store.List().push_back(TMemuNodeInfo::NewItem("Entry " + std::to_string(i),
                                                    "http://entry" + std::to_string(i) + ".test/", -1));
    // A write past the limit fails with EFBIG instead of ending the process.
    signal(SIGXFSZ, SIG_IGN);
    const rlimit cap{limit, limit};
    if (setrlimit(RLIMIT_FSIZE, &cap) != 0) _exit(5);
    _exit(store.Save(path) ? 1 : 0);
  }
  int status = 0;
  if (waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

TEST(FavoritesStoreSave, ASaveCutShortByASizeLimitLeavesTheOldFileWhole) {
  TScratch dir;
  const std::string path = dir / "Favorites.xml";
  const std::string old = ReadBytes(DataFile("utf8.xml"));
  ASSERT_GT(old.size(), 64u);
  WriteBytes(path, old);
  // The new text is many times the limit, the old file above it too: a writer that wrote in
  // place would have cut the old file at its first write.
  EXPECT_EQ(SaveUnderSizeLimit(path, 64, 200), 0) << "1: the save reported success";
  EXPECT_EQ(ReadBytes(path), old);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()), 1)
      << "a part-written file was left beside it";
}

TEST(FavoritesStoreSave, UnderALimitItFitsTheSaveIsWhole) {
  TScratch dir;
  const std::string path = dir / "Favorites.xml";
  WriteBytes(path, ReadBytes(DataFile("utf8.xml")));
  EXPECT_EQ(SaveUnderSizeLimit(path, 1 << 20, 200), 1);
  TFavoritesStore again;
  ASSERT_EQ(again.Load(path), TLoadResult::Loaded);
  EXPECT_NE(ReadBytes(path).find("http://entry199.test/"), std::string::npos);
}

}  // namespace
