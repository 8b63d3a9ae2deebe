// The environment our own programs run with, and the user's, which every other program we start
// gets. The toolkit and the web engine read their language (LANGUAGE, LC_ALL) and their settings
// store (GSETTINGS_BACKEND) from the environment, so these are set in it; what the user had
// there is kept for the programs that are not ours (the source viewer, the desktop's
// applications, the installer), which must not run in our language or without the user's store.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace rtl {

// Once per process, before the toolkit starts: the toolkit's and the engine's own texts in
// Chinese (UseChineseMessages) and their settings kept without a session bus
// (KeepToolkitSettingsWithoutBus), after noting what the user had. Our programs started later
// (the page host, the updater, the engine's processes) set the same for themselves or inherit it.
void UseOwnProgramEnvironment();

// Each name UseOwnProgramEnvironment changed, with the user's value before it (nullopt: the
// user had none). Empty before it has run.
using TUserEnvEntry = std::pair<std::string, std::optional<std::string>>;
std::vector<TUserEnvEntry> UserEnvironment();

// A setting of the toolkit's or the engine's that our own processes run with, set unless the user
// has the name already (theirs then stays), and given back for others as UserEnvironment tells.
void UseOwnSetting(const std::string& name, const std::string& value);

}  // namespace rtl
