/*
 * Records, under one lock, each environment name this process overrides, together with the user's
 * earlier value, so that programs started for the user can get it back. UseOwnProgramEnvironment
 * compares three names before and after its changes, and UseOwnSetting adds the names it sets
 * itself.
 */
#include "platform/rtl/ProgramEnvironment.h"

#include <cstdlib>
#include <mutex>

#include "platform/rtl/Locale.h"
#include "platform/rtl/SessionBus.h"

namespace rtl {

namespace {

constexpr const char* kOwnNames[] = {"LANGUAGE", "LC_ALL", "GSETTINGS_BACKEND"};

std::optional<std::string> Get(const char* name) {
  const char* v = std::getenv(name);
  return v ? std::optional<std::string>(v) : std::nullopt;
}

std::mutex g_Lock;
bool g_Done = false;
std::vector<TUserEnvEntry> g_Changed;

}  // namespace

void UseOwnProgramEnvironment() {
  std::lock_guard<std::mutex> lock(g_Lock);
  if (g_Done) return;
  g_Done = true;
  std::vector<TUserEnvEntry> before;
  for (const char* name : kOwnNames) before.emplace_back(name, Get(name));
  UseChineseMessages();
  KeepToolkitSettingsWithoutBus();
  // Only names whose value really changed are recorded; a name left unchanged needs nothing given
  // back.
  for (auto& [name, value] : before)
    if (Get(name.c_str()) != value) g_Changed.emplace_back(name, value);
}

void UseOwnSetting(const std::string& name, const std::string& value) {
  std::lock_guard<std::mutex> lock(g_Lock);
  // A name the user already set is left alone and not recorded.
  if (Get(name.c_str())) return;
  ::setenv(name.c_str(), value.c_str(), 1);
  g_Changed.emplace_back(name, std::nullopt);
}

std::vector<TUserEnvEntry> UserEnvironment() {
  std::lock_guard<std::mutex> lock(g_Lock);
  return g_Changed;
}

}  // namespace rtl
