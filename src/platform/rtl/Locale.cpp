#include "platform/rtl/Locale.h"

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <string>

namespace rtl {

namespace {

bool IsPlainC(const char* name) {
  return name == nullptr || *name == '\0' || std::strcmp(name, "C") == 0 || std::strcmp(name, "POSIX") == 0;
}

// The locale the environment asks for messages: LC_ALL, else LC_MESSAGES, else LANG.
const char* RequestedMessagesLocale() {
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"})
    if (const char* v = std::getenv(name); v && *v) return v;
  return nullptr;
}

}  // namespace

void UseChineseMessages() {
  ::setenv("LANGUAGE", "zh_CN:zh", 1);
  const char* requested = RequestedMessagesLocale();
  // A locale the system has not generated falls back to C: try it the way the toolkit will.
  const std::string saved = std::setlocale(LC_MESSAGES, nullptr) ? std::setlocale(LC_MESSAGES, nullptr) : "C";
  const bool usable = !IsPlainC(requested) && std::setlocale(LC_MESSAGES, "") != nullptr &&
                      !IsPlainC(std::setlocale(LC_MESSAGES, nullptr));
  std::setlocale(LC_MESSAGES, saved.c_str());
  if (usable) return;
  // All of it: a C locale's ASCII would also turn the toolkit's texts into question marks.
  ::setenv("LC_ALL", "C.UTF-8", 1);
}

}  // namespace rtl
