/*
 * File helpers built on plain system calls: reading a whole file, replacing a file through a
 * uniquely named temporary file renamed over it, and sweeping temporary files left by writers that
 * have ended. The temporary name ".<base>.tmp<pid>-<n>" that ReplaceFileContents makes is what
 * TempFilePid parses, so RemoveStaleTempFiles can tell a leftover file from a live writer's.
 * Failures report an errno through the optional error pointer, which WriteErrorText turns into a
 * message.
 */
#include "platform/rtl/SafeFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <dirent.h>
#include <signal.h>

#include <atomic>
#include <cerrno>
#include <cstring>

#include "platform/rtl/System.h"

namespace rtl {

bool WriteAllToFd(int fd, std::string_view data) {
  while (!data.empty()) {
    // write may take fewer bytes than asked; the loop goes on from where it stopped and retries
    // after EINTR.
    const ssize_t n = write(fd, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

bool ReadFileContents(const std::string& path, std::string& data, int* error) {
  int dummy = 0;
  int& err = error ? *error : dummy;
  err = 0;
  data.clear();
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    err = errno;
    return false;
  }
  // Room for the whole file at once: a long one is not copied again and again as it grows.
  struct stat st {};
  if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) data.reserve(size_t(st.st_size));
  char buf[65536];
  bool ok = true;
  for (;;) {
    // Straight into the string while it has room.
    const size_t room = data.capacity() - data.size();
    ssize_t n;
    if (room >= sizeof buf) {
      const size_t old = data.size();
      // The string is resized to its capacity so read can fill it, then cut back to the bytes that
      // actually arrived, even on error.
      data.resize(data.capacity());
      n = read(fd, data.data() + old, room);
      data.resize(old + (n > 0 ? size_t(n) : 0));
    } else {
      n = read(fd, buf, sizeof buf);
      if (n > 0) data.append(buf, static_cast<size_t>(n));
    }
    if (n > 0) continue;
    if (n == 0) break;
    if (errno != EINTR) {
      err = errno;
      ok = false;
      break;
    }
  }
  close(fd);
  return ok;
}

bool ReplaceFileContents(const std::string& path, std::string_view data, int* error) {
  int dummy = 0;
  int& err = error ? *error : dummy;
  err = 0;
  const size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
  const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  // The pid and a per-process counter make the name unique across threads and processes; O_EXCL
  // still catches a clash, which is retried up to 16 times.
  static std::atomic<unsigned> s_counter{0};
  std::string temp;
  int fd = -1;
  for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
    temp = PathJoin(folder, "." + base + ".tmp" + std::to_string(getpid()) + "-" +
                                std::to_string(s_counter.fetch_add(1)));
    fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) {
      err = errno;
      return false;
    }
  }
  if (fd < 0) {
    err = EEXIST;
    return false;
  }
  struct stat st{};
  // The new file takes the old file's permission bits, so the replacement does not change who may
  // use it.
  if (stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) fchmod(fd, st.st_mode & 07777);
  bool ok = WriteAllToFd(fd, data) && fsync(fd) == 0;
  if (!ok) err = errno;
  if (close(fd) != 0 && ok) {
    ok = false;
    err = errno;
  }
  // The data is synced before the rename, so readers see either the old file or the complete new
  // one.
  if (ok && rename(temp.c_str(), path.c_str()) != 0) {
    ok = false;
    err = errno;
  }
  if (!ok) {
    // On any failure the temporary file is removed and the original is left as it was.
    unlink(temp.c_str());
    return false;
  }
  // Syncing the folder makes the rename itself durable; a failure here no longer changes the
  // result.
  const int dirFd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd >= 0) {
    fsync(dirFd);
    close(dirFd);
  }
  return true;
}

bool CreateEmptyFile(const std::string& path) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  return fd >= 0 && close(fd) == 0;
}

}  // namespace rtl

namespace rtl {

namespace {

// The pid of a name ".<base>.tmp<pid>-<n>", or 0 when the name is not of that form.
pid_t TempFilePid(std::string_view name) {
  if (name.size() < 2 || name[0] != '.') return 0;
  const size_t tmp = name.rfind(".tmp");
  if (tmp == std::string_view::npos || tmp < 2) return 0;
  std::string_view rest = name.substr(tmp + 4);
  const size_t dash = rest.find('-');
  if (dash == 0 || dash == std::string_view::npos || dash + 1 == rest.size()) return 0;
  pid_t pid = 0;
  // Example: ".a.tmp1234-7" leaves rest "1234-7"; the digits before the dash give pid 1234, and
  // those after it must be digits but are not used.
  for (size_t i = 0; i < rest.size(); ++i) {
    if (i == dash) continue;
    if (rest[i] < '0' || rest[i] > '9') return 0;
    if (i < dash) {
      // Stops before the next step could overflow pid_t.
      if (pid > 100000000) return 0;
      pid = pid * 10 + (rest[i] - '0');
    }
  }
  return pid;
}

}  // namespace

int RemoveStaleTempFiles(const std::string& folder) {
  DIR* d = opendir(folder.c_str());
  if (!d) return 0;
  int removed = 0;
  while (dirent* e = readdir(d)) {
    const pid_t pid = TempFilePid(e->d_name);
    if (pid <= 0) continue;
    // A writer still running may be about to rename its file into place.
    if (pid == getpid() || kill(pid, 0) == 0 || errno != ESRCH) continue;
    const std::string path = PathJoin(folder, e->d_name);
    struct stat st{};
    if (lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    if (unlink(path.c_str()) == 0) ++removed;
  }
  closedir(d);
  return removed;
}

std::string WriteErrorText(int error) {
  switch (error) {
    case ENOSPC: return "磁盘已满";
    case EDQUOT: return "超出了磁盘配额";
    case EFBIG: return "文件超过了允许的大小";
    case EROFS: return "文件夹是只读的";
    case EACCES:
    case EPERM: return "没有写入文件夹的权限";
    case EIO: return "磁盘读写出错";
    case 0: return "未知错误";
    default: return std::strerror(error);
  }
}

}  // namespace rtl
