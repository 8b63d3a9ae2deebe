// The page host's program entry: Skiff takes the shell's port as its one argument and the
// session from its environment (SKIFF_SESSION, which no other local user can read), starts
// the toolkit, makes the hidden host form and runs until the link has ended.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "pagehost/uMainFrm.h"

// The environment variable that carries the session.
inline constexpr char SKIFF_SESSION_ENV[] = "SKIFF_SESSION";

struct TSkiffArgs {
  std::string Session;
  int32_t Port = 0;
};

// Reads the port (argv[1], decimal, 1 to 65535) and the session (the environment); false when
// either is missing, blank or not a number. The session is taken out of the environment, so
// programs the page host starts (a source viewer) never see it.
bool ParseSkiffArgs(int argc, char** argv, TSkiffArgs& out);

// The link the program uses; set by the link's own unit at start-up, null before.
using TLinkStarter = std::function<std::unique_ptr<IPageHostLink>(TMainFrm& form, const std::string& session,
                                                                 int32_t port)>;
TLinkStarter& SkiffLinkStarter();

// The whole program: 0 after a normal end, 1 when it could not start.
int SkiffMain(int argc, char** argv);
