#include "platform/web/DownloadTransfer.h"

#include <glib/gstdio.h>
#include <libsoup/soup.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/rtl/System.h"

namespace web::detail {

TBodyEnd JudgeBody(WebKitURIResponse* response, std::string* why) {
  SoupMessageHeaders* headers = response ? webkit_uri_response_get_http_headers(response) : nullptr;
  const char* coding = headers ? soup_message_headers_get_one(headers, "Content-Encoding") : nullptr;
  std::string reason;
  if (!headers) {
    reason = "服务器没有告知文件的大小";
  } else if (coding && g_ascii_strcasecmp(coding, "identity") != 0) {
    // The engine decodes it and stops where the compressed bytes stop, at their end or not.
    reason = "文件经过压缩传送";
  } else if (soup_message_headers_get_encoding(headers) != SOUP_ENCODING_CONTENT_LENGTH ||
             soup_message_headers_get_content_length(headers) <= 0) {
    reason = "服务器没有告知文件的大小";
  }
  if (why) *why = reason;
  return reason.empty() ? TBodyEnd::Counted : TBodyEnd::Unknown;
}

bool BodyCameShort(uint64_t received, uint64_t declared) { return declared > 0 && received < declared; }

namespace {

constexpr char kWorkPrefix[] = ".qelm-";

std::string Dirname(const std::string& path) {
  gchar* d = g_path_get_dirname(path.c_str());
  std::string out = d;
  g_free(d);
  return out;
}

std::string Basename(const std::string& path) {
  gchar* b = g_path_get_basename(path.c_str());
  std::string out = b;
  g_free(b);
  return out;
}

// The folder of the notes, under the user's cache folder (read each time, as the desktop's
// rules give it); made when missing.
std::string NotesFolder() {
  const char* cache = g_getenv("XDG_CACHE_HOME");
  const std::string base = cache && g_path_is_absolute(cache) ? std::string(cache) : rtl::PathJoin(g_get_home_dir(), ".cache");
  const std::string folder = rtl::PathJoin(base, "qelm-downloads");
  g_mkdir_with_parents(folder.c_str(), 0700);
  return folder;
}

// This process's lock, held while it lives: the stem its notes' names begin with. Made under a
// name of its own and locked before it gets the name a cleaner looks for, so no cleaner ever
// takes a living process's lock for a free one.
struct TOwnLock {
  int fd = -1;
  std::string stem;
  unsigned serial = 0;
};

TOwnLock& OwnLock() {
  static TOwnLock lock;
  if (lock.fd >= 0) return lock;
  const std::string folder = NotesFolder();
  const std::string stem = std::to_string(getpid()) + "-" + std::to_string(g_random_int());
  const std::string made = rtl::PathJoin(folder, stem + ".new");
  const int fd = open(made.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return lock;
  if (flock(fd, LOCK_EX | LOCK_NB) != 0 || rename(made.c_str(), rtl::PathJoin(folder, stem + ".lock").c_str()) != 0) {
    close(fd);
    g_remove(made.c_str());
    return lock;
  }
  lock.fd = fd;
  lock.stem = stem;
  return lock;
}

bool ReadNote(const std::string& path, std::string& work, std::string& target) {
  gchar* contents = nullptr;
  gsize length = 0;
  if (!g_file_get_contents(path.c_str(), &contents, &length, nullptr)) return false;
  const std::string text(contents, length);
  g_free(contents);
  const size_t cut = text.find('\0');
  if (cut == std::string::npos) return false;
  work = text.substr(0, cut);
  target = text.substr(cut + 1);
  return !work.empty() && !target.empty();
}

}  // namespace

std::string MakeWorkFolder(const std::string& target) {
  std::string buffer = rtl::PathJoin(Dirname(target), std::string(kWorkPrefix) + "XXXXXX");
  if (!g_mkdtemp_full(buffer.data(), 0700)) return {};
  return buffer;
}

bool RemoveWorkFolder(const std::string& work) {
  // Only a work folder of ours: a note's folder is checked before anything in it goes.
  if (Basename(work).rfind(kWorkPrefix, 0) != 0) return false;
  GStatBuf st;
  if (g_lstat(work.c_str(), &st) != 0) return errno == ENOENT;
  if (!S_ISDIR(st.st_mode) || st.st_uid != getuid()) return false;
  // The engine may still rename its file in there meanwhile: a few rounds.
  for (int round = 0; round < 20; ++round) {
    if (DIR* dir = opendir(work.c_str())) {
      while (dirent* e = readdir(dir)) {
        if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
        unlink(rtl::PathJoin(work, e->d_name).c_str());  // a folder in there stays, and so does this one
      }
      closedir(dir);
    }
    if (rmdir(work.c_str()) == 0 || errno == ENOENT) return true;
    if (errno != ENOTEMPTY && errno != EEXIST) return false;
  }
  return false;
}

TTransferNote::TTransferNote(const std::string& work, const std::string& target) {
  TOwnLock& lock = OwnLock();
  if (lock.fd < 0) return;
  const std::string path =
      rtl::PathJoin(NotesFolder(), lock.stem + "." + std::to_string(++lock.serial) + ".note");
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return;
  std::string text = work;
  text += '\0';
  text += target;
  const bool ok = write(fd, text.data(), text.size()) == ssize_t(text.size());
  if (close(fd) != 0 || !ok) {
    g_remove(path.c_str());
    return;
  }
  m_Path = path;
}

TTransferNote::~TTransferNote() {
  if (!m_Path.empty()) g_remove(m_Path.c_str());
}

std::vector<std::string> TakeInterruptedNotes() {
  std::vector<std::string> targets;
  const std::string folder = NotesFolder();
  const std::string own = OwnLock().stem;
  std::vector<std::string> names;
  if (DIR* dir = opendir(folder.c_str())) {
    while (dirent* e = readdir(dir)) names.push_back(e->d_name);
    closedir(dir);
  }
  for (const std::string& name : names) {
    if (!g_str_has_suffix(name.c_str(), ".lock")) continue;
    const std::string stem = name.substr(0, name.size() - 5);
    if (stem == own) continue;
    const std::string lockPath = rtl::PathJoin(folder, name);
    const int fd = open(lockPath.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) continue;
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {  // its process lives
      close(fd);
      continue;
    }
    bool all = true;
    for (const std::string& note : names) {
      if (note.rfind(stem + ".", 0) != 0 || !g_str_has_suffix(note.c_str(), ".note")) continue;
      const std::string notePath = rtl::PathJoin(folder, note);
      std::string work, target;
      if (!ReadNote(notePath, work, target)) {
        g_remove(notePath.c_str());
        continue;
      }
      // The work folder sits beside its target, as this process made it; anything else is
      // no note of ours and removes nothing.
      if (Dirname(work) == Dirname(target) && !RemoveWorkFolder(work)) {
        all = false;  // the next page host tries again
        continue;
      }
      g_remove(notePath.c_str());
      targets.push_back(target);
    }
    if (all) g_remove(lockPath.c_str());
    close(fd);
  }
  return targets;
}

}  // namespace web::detail
