// TTimer: fires OnTimer on the window thread every Interval milliseconds of the backend's clock
// while Enabled (a one-shot timer disables itself in its handler). Ticks that fall due while the
// loop is busy are coalesced into one, as the system's timer messages are.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/vcl/Controls.h"

namespace vcl {

class TTimer : public TObject {
 public:
  TTimer();
  ~TTimer() override;
  TTimer(const TTimer&) = delete;
  TTimer& operator=(const TTimer&) = delete;

  // Enabled is true for a new timer, as in the class library; an Interval of 0 stops it.
  // Enabling it or changing the interval starts the count afresh.
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool enabled);
  unsigned Interval() const { return interval_; }
  void SetInterval(unsigned ms);
  TNotifyEvent OnTimer;

  // Framework (TApplication): when the next tick is due; ~0 when it does not run.
  std::uint64_t Due() const;
  void Fire(std::uint64_t now);

 private:
  void Restart();
  bool enabled_ = true;
  unsigned interval_ = 1000;
  std::uint64_t due_ = 0;
  bool firing_ = false;
  bool registered_ = false;
  std::shared_ptr<int> life_ = std::make_shared<int>(0);
};

}  // namespace vcl
