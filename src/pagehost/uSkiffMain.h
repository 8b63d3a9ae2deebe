// The page host's program entry: Skiff takes the shell's port as its one argument and the
// session from its environment (SKIFF_SESSION, which no other local user can read), makes the
// hidden host form with its link thread and runs until the link has ended.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "pagehost/uMainFrm.h"

namespace pagehost {

// The link thread behind the frames' senders: created and started (connect, log in) at once;
// g_MainThread names it while it lives.
std::unique_ptr<IPageHostLink> StartMainThreadLink(TMainFrm& form, const std::string& session, int32_t port);

// The whole program: 0 after a normal end, 1 when it could not start.
int SkiffMain(int argc, char** argv);

}  // namespace pagehost
