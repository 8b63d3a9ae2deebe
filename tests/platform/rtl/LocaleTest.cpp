// The toolkit's catalogues speak Chinese whatever locale the program is started in.
#include <gtest/gtest.h>

#include <libintl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/rtl/Locale.h"

namespace {

constexpr char kCatalogue[] = "/usr/share/locale/zh_CN/LC_MESSAGES/gtk30.mo";

// In a child, so the test's own environment stays: the environment set, the call, then the
// toolkit's way of starting (the environment's locale) and one of its texts.
bool SpeaksChinese(const std::vector<std::pair<const char*, const char*>>& env) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG", "LANGUAGE"}) ::unsetenv(name);
    for (const auto& [name, value] : env) ::setenv(name, value, 1);
    rtl::UseChineseMessages();
    std::setlocale(LC_ALL, "");
    ::bindtextdomain("gtk30", "/usr/share/locale");
    ::bind_textdomain_codeset("gtk30", "UTF-8");
    ::_exit(std::strcmp(::dgettext("gtk30", "_Cancel"), "取消(_C)") == 0 ? 0 : 1);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST(LocaleTest, TheToolkitsTextsAreChineseInEveryStartingLocale) {
  if (::access(kCatalogue, R_OK) != 0) GTEST_SKIP() << "no Chinese catalogue of the toolkit";
  const std::vector<std::vector<std::pair<const char*, const char*>>> cases = {
      {},                                      // nothing set: the C locale
      {{"LANG", "C"}},
      {{"LC_ALL", "POSIX"}, {"LANG", "C.UTF-8"}},
      {{"LANG", "C.UTF-8"}},
      {{"LANG", "xx_YY.UTF-8"}},               // a locale the system does not have
      {{"LANG", "C.UTF-8"}, {"LANGUAGE", "fr"}},
  };
  for (size_t i = 0; i < cases.size(); ++i) EXPECT_TRUE(SpeaksChinese(cases[i])) << "case " << i;
}

}  // namespace
