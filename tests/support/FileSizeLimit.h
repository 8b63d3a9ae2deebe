// A file-size limit for the test process (RLIMIT_FSIZE): every write past it fails with EFBIG,
// as on a full disk, also on the program's own threads. SIGXFSZ is ignored meanwhile, so the
// write fails instead of the process ending.
#pragma once

#include <signal.h>
#include <sys/resource.h>

namespace testsupport {

class TFileSizeLimit {
 public:
  explicit TFileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &m_Old);
    m_OldSignal = signal(SIGXFSZ, SIG_IGN);
    rlimit r = m_Old;
    r.rlim_cur = bytes;
    m_Set = setrlimit(RLIMIT_FSIZE, &r) == 0;
  }
  ~TFileSizeLimit() { Lift(); }
  TFileSizeLimit(const TFileSizeLimit&) = delete;
  TFileSizeLimit& operator=(const TFileSizeLimit&) = delete;

  bool Set() const { return m_Set; }
  void Lift() {
    if (!m_Set) return;
    setrlimit(RLIMIT_FSIZE, &m_Old);
    signal(SIGXFSZ, m_OldSignal);
    m_Set = false;
  }

 private:
  rlimit m_Old{};
  sighandler_t m_OldSignal = SIG_DFL;
  bool m_Set = false;
};

}  // namespace testsupport
