// The language of the toolkit's and the web engine's own texts (dialogs, menus, error texts).
#pragma once

namespace rtl {

// Makes the message catalogues speak Chinese whatever the user's locale: LANGUAGE names zh_CN
// first, and where the locale is C or POSIX (under which gettext ignores LANGUAGE) or names one
// the system lacks, the program takes the built-in C.UTF-8 locale. Set in the environment, so
// that the web engine's processes started later speak the same. Call before the toolkit starts.
void UseChineseMessages();

}  // namespace rtl
