// The page hosts the pump started, each leading a process group of its own, watched until the
// engine processes a host left behind are due to be ended: a grace after the host was seen
// ended, measured on the 32-bit tick count. Pump thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <vector>

class THostGroups {
 public:
  void Add(int32_t group) { m_Groups[group] = TWatch{}; }
  bool Watches(int32_t group) const { return m_Groups.count(group) > 0; }

  // Groups whose host was seen ended at least graceMs before now, forgotten as they are
  // returned; running tells whether a group's host still runs.
  std::vector<int32_t> TakeDue(uint32_t now, uint32_t graceMs, const std::function<bool(int32_t)>& running) {
    std::vector<int32_t> due;
    for (auto it = m_Groups.begin(); it != m_Groups.end();) {
      TWatch& w = it->second;
      if (!w.Ended) {
        if (!running(it->first)) w = TWatch{true, now};
        ++it;
      } else if (now - w.Since >= graceMs) {  // unsigned: right across the tick's wrap too
        due.push_back(it->first);
        it = m_Groups.erase(it);
      } else {
        ++it;
      }
    }
    return due;
  }

 private:
  // The flag stands apart from the tick: any tick, 0 and the same millisecond included, is a
  // time it may have been seen ended.
  struct TWatch {
    bool Ended = false;
    uint32_t Since = 0;
  };
  std::map<int32_t, TWatch> m_Groups;
};
