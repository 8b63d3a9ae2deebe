// Emptying a folder of the program's own data.
#pragma once

#include <string>

namespace os {

// Removes everything inside folder and keeps the folder itself. Symbolic links are removed as
// links: nothing they point to is touched, inside or outside the folder. A folder that does not
// exist counts as empty. False when something could not be removed (the rest is still removed).
bool EmptyFolder(const std::string& folder);

}  // namespace os
