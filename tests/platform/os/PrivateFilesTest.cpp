// The process's private folder for files handed to other programs: made on first use, and
// removed with what it holds when the program ends.
#include "platform/os/PrivateFiles.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

// TMPDIR pointed at a folder of the test's own for the test's life.
struct TTempBase {
  TTempBase() {
    char tmpl[] = "/tmp/qelm-private-XXXXXX";
    path = ::mkdtemp(tmpl);
    const char* old = std::getenv("TMPDIR");
    if (old) saved = old, hadOld = true;
    ::setenv("TMPDIR", path.c_str(), 1);
  }
  ~TTempBase() {
    os::RemovePrivateTempFolder();
    if (hadOld) ::setenv("TMPDIR", saved.c_str(), 1);
    else ::unsetenv("TMPDIR");
    std::error_code ec;
    fs::remove_all(path, ec);
  }
  std::string path, saved;
  bool hadOld = false;
};

}  // namespace

TEST(PrivateFiles, RemovingTheFolderTakesItsFilesAndTheNextUseMakesANewOne) {
  TTempBase base;
  const std::string folder = os::PrivateTempFolder();
  ASSERT_FALSE(folder.empty());
  EXPECT_EQ(fs::path(folder).parent_path(), fs::path(base.path));
  struct stat st {};
  ASSERT_EQ(::stat(folder.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_EQ(os::PrivateTempFolder(), folder);  // one folder for the run
  ASSERT_TRUE(os::WritePrivateFile(folder + "/source-1-1.txt", "<html></html>"));
  EXPECT_FALSE(os::WritePrivateFile(folder + "/source-1-1.txt", "again"));  // never over a file
  os::RemovePrivateTempFolder();
  EXPECT_FALSE(fs::exists(folder));
  EXPECT_TRUE(fs::is_empty(base.path));
  os::RemovePrivateTempFolder();  // twice: nothing to do
  const std::string next = os::PrivateTempFolder();
  ASSERT_FALSE(next.empty());
  EXPECT_TRUE(fs::is_directory(next));
}

TEST(PrivateFiles, AFolderReplacedByALinkIsNotFollowed) {
  TTempBase base;
  const std::string folder = os::PrivateTempFolder();
  ASSERT_FALSE(folder.empty());
  const std::string elsewhere = base.path + "/elsewhere";
  fs::create_directory(elsewhere);
  ASSERT_TRUE(os::WritePrivateFile(elsewhere + "/keep.txt", "keep"));
  fs::remove_all(folder);
  fs::create_directory_symlink(elsewhere, folder);
  os::RemovePrivateTempFolder();
  EXPECT_TRUE(fs::exists(elsewhere + "/keep.txt"));
  fs::remove(folder);
}
