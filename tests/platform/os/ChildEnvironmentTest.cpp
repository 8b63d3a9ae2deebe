// Programs we start that are not ours get the user's language and settings store, not those our
// own programs run with.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/os/Spawn.h"
#include "platform/rtl/ProgramEnvironment.h"

namespace {

// The environment a child started by Spawn sees, one "NAME=value" a line.
std::string ChildEnvironment(const std::vector<os::TEnvEntry>& extra = {}) {
  char tmpl[] = "/tmp/qelm-childenv-XXXXXX";
  const std::string dir = ::mkdtemp(tmpl);
  const int32_t pid = os::Spawn("/bin/sh", {"sh", "-c", "env > env.txt"}, dir, extra);
  EXPECT_GT(pid, 0);
  EXPECT_TRUE(os::WaitForChild(pid, 10000));
  std::ifstream in(dir + "/env.txt");
  std::stringstream s;
  s << in.rdbuf();
  std::filesystem::remove_all(dir);
  return "\n" + s.str();
}

bool Has(const std::string& env, const std::string& entry) { return env.find("\n" + entry + "\n") != std::string::npos; }
bool Names(const std::string& env, const std::string& name) { return env.find("\n" + name + "=") != std::string::npos; }

// The environment is set once per process; ctest runs each test in a process of its own.
#define SKIP_IF_SET_BEFORE()                                                   \
  if (!rtl::UserEnvironment().empty()) GTEST_SKIP() << "set earlier in this process"

}  // namespace

// The user reads French, under the plain C locale (which our programs replace with C.UTF-8),
// with no session bus: the source viewer and the like get French, no LC_ALL and no settings
// store of ours, while we keep ours.
TEST(ChildEnvironment, OtherProgramsGetTheUsersLanguageAndSettingsStore) {
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "GSETTINGS_BACKEND", "DBUS_SESSION_BUS_ADDRESS", "XDG_RUNTIME_DIR"})
    ::unsetenv(name);
  SKIP_IF_SET_BEFORE();
  ::setenv("LANG", "C", 1);
  ::setenv("LANGUAGE", "fr_FR", 1);
  rtl::UseOwnProgramEnvironment();
  ASSERT_STREQ(std::getenv("LANGUAGE"), "zh_CN:zh");
  ASSERT_STREQ(std::getenv("LC_ALL"), "C.UTF-8");
  ASSERT_STREQ(std::getenv("GSETTINGS_BACKEND"), "memory");

  const std::string env = ChildEnvironment();
  EXPECT_TRUE(Has(env, "LANGUAGE=fr_FR")) << env;
  EXPECT_FALSE(Names(env, "LC_ALL")) << env;
  EXPECT_FALSE(Names(env, "GSETTINGS_BACKEND")) << env;
  EXPECT_TRUE(Has(env, "LANG=C")) << env;

  // Set once: a second call changes nothing, and what the caller names still wins.
  rtl::UseOwnProgramEnvironment();
  const std::string named = ChildEnvironment({{"LANGUAGE", "de"}, {"GSETTINGS_BACKEND", "keyfile"}});
  EXPECT_TRUE(Has(named, "LANGUAGE=de")) << named;
  EXPECT_TRUE(Has(named, "GSETTINGS_BACKEND=keyfile")) << named;
  EXPECT_FALSE(Names(named, "LC_ALL")) << named;
  EXPECT_STREQ(std::getenv("LANGUAGE"), "zh_CN:zh");
}

// What the user set is theirs to keep, and what we did not change passes untouched.
TEST(ChildEnvironment, ValuesTheUserHadStayForOthers) {
  SKIP_IF_SET_BEFORE();
  ::setenv("LANG", "C", 1);
  ::unsetenv("LANGUAGE");
  ::setenv("LC_ALL", "POSIX", 1);
  ::setenv("GSETTINGS_BACKEND", "dconf", 1);
  rtl::UseOwnProgramEnvironment();
  ASSERT_STREQ(std::getenv("LC_ALL"), "C.UTF-8");

  const std::string env = ChildEnvironment();
  EXPECT_FALSE(Names(env, "LANGUAGE")) << env;
  EXPECT_TRUE(Has(env, "LC_ALL=POSIX")) << env;
  EXPECT_TRUE(Has(env, "GSETTINGS_BACKEND=dconf")) << env;
}

// An engine setting of ours is set for our processes unless the user chose the name: others get
// the user's environment, without the setting, or with the user's own value.
TEST(ChildEnvironment, AnEngineSettingOfOursIsNotOtherProgramsAndTheUsersOwnValueStays) {
  SKIP_IF_SET_BEFORE();
  ::unsetenv("QELM_TEST_SETTING_OURS");
  ::setenv("QELM_TEST_SETTING_USERS", "3", 1);
  rtl::UseOwnSetting("QELM_TEST_SETTING_OURS", "1");
  rtl::UseOwnSetting("QELM_TEST_SETTING_USERS", "1");
  EXPECT_STREQ(std::getenv("QELM_TEST_SETTING_OURS"), "1");
  EXPECT_STREQ(std::getenv("QELM_TEST_SETTING_USERS"), "3");

  const std::string env = ChildEnvironment();
  EXPECT_FALSE(Names(env, "QELM_TEST_SETTING_OURS")) << env;
  EXPECT_TRUE(Has(env, "QELM_TEST_SETTING_USERS=3")) << env;
  // What the caller names for the child still wins.
  const std::string named = ChildEnvironment({{"QELM_TEST_SETTING_OURS", "2"}});
  EXPECT_TRUE(Has(named, "QELM_TEST_SETTING_OURS=2")) << named;
}
