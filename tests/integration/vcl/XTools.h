// What the real-window tests ask of the X tools (xdotool, xwininfo, import): a command's output.
#pragma once

#include <cstdio>
#include <string>

namespace xtest {

// Runs the command through the shell and returns what it wrote on its standard output.
inline std::string Shell(const std::string& command) {
  std::string out;
  if (FILE* p = popen(command.c_str(), "r")) {
    char buf[512];
    while (size_t n = fread(buf, 1, sizeof buf, p)) out.append(buf, n);
    pclose(p);
  }
  return out;
}

}  // namespace xtest
