// A stand-in application: writes what it was started with into the folder argv[1] — args
// (its further arguments, one a line), env (its environment) and fds (each open descriptor
// with its target) — then a file "done" last.
#include <dirent.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

extern char** environ;

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  const std::string dir = argv[1];
  {
    std::ofstream out(dir + "/args");
    for (int i = 2; i < argc; ++i) out << argv[i] << "\n";
  }
  {
    std::ofstream out(dir + "/env");
    for (char** e = environ; *e; ++e) out << *e << "\n";
  }
  {
    std::ofstream out(dir + "/fds");
    DIR* d = ::opendir("/proc/self/fd");
    if (!d) return 3;
    const int own = ::dirfd(d);
    while (dirent* e = ::readdir(d)) {
      if (e->d_name[0] == '.') continue;
      const int fd = std::atoi(e->d_name);
      if (fd == own) continue;
      char target[4096] = {};
      const ssize_t n = ::readlink(("/proc/self/fd/" + std::string(e->d_name)).c_str(), target, sizeof target - 1);
      // The stream being written here is this program's own.
      if (n > 0 && std::string(target, size_t(n)) == dir + "/fds") continue;
      out << fd << " " << (n > 0 ? std::string(target, size_t(n)) : "?") << "\n";
    }
    ::closedir(d);
  }
  std::ofstream(dir + "/done.tmp") << "1";
  std::rename((dir + "/done.tmp").c_str(), (dir + "/done").c_str());
  return 0;
}
