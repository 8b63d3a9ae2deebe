// Writes the desktop's viewer of plain text for the file argv[1] into the file argv[2], one
// argument a line, in a process of its own (GLib reads the XDG folders once per process).
#include <fstream>

#include "platform/os/TextViewer.h"

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  std::ofstream out(argv[2]);
  for (const std::string& a : os::DefaultTextViewer(argv[1])) out << a << "\n";
  return out ? 0 : 1;
}
