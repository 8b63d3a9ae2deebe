#include "platform/vcl/ExtCtrls.h"

#include "platform/vcl/Forms.h"

namespace vcl {

TTimer::TTimer() {
  if (Application) {
    registered_ = true;
    due_ = Application->Now() + interval_;
    Application->RegisterTimer(this);
  }
}

TTimer::~TTimer() {
  if (registered_ && Application) Application->UnregisterTimer(this);
}

std::uint64_t TTimer::Due() const {
  return enabled_ && interval_ > 0 ? due_ : ~std::uint64_t(0);
}

void TTimer::Restart() {
  if (!registered_ || !Application) return;
  due_ = Application->Now() + interval_;
  Application->TimersChanged();
}

void TTimer::SetEnabled(bool enabled) {
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  Restart();
}

void TTimer::SetInterval(unsigned ms) {
  if (interval_ == ms) return;
  interval_ = ms;
  Restart();
}

void TTimer::Fire(std::uint64_t now) {
  // The next tick counts from this one; a handler that runs a nested loop is not re-entered.
  due_ = now + interval_;
  if (firing_ || !OnTimer) return;
  firing_ = true;
  TNotifyEvent handler = OnTimer;  // the handler may free this timer
  std::weak_ptr<int> alive = life_;
  handler(this);
  if (!alive.expired()) firing_ = false;
}

}  // namespace vcl
