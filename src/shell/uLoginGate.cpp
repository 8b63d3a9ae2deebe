/*
 * Keeps each handle in up to three sets under one mutex: waiting (with its accept tick), logged
 * in, and refused. Admit and AdmitHost add a handle to waiting, LoggedIn moves it to logged in,
 * Refused moves it to refused, and Closed forgets it. TakeExpired removes waiting handles whose
 * time has run out. Frame judges only from these sets.
 */
#include "shell/uLoginGate.h"

bool TLoginGate::Admit(int32_t handle, uint32_t now) {
  std::lock_guard<std::mutex> lock(m_Lock);
  if (m_Waiting.size() >= kMaxWaiting) return false;
  // A handle admitted again keeps one entry; its tick is overwritten.
  m_Waiting[handle] = now;
  return true;
}

void TLoginGate::AdmitHost(int32_t handle, uint32_t now) {
  std::lock_guard<std::mutex> lock(m_Lock);
  m_Waiting[handle] = now;
}

TLoginGate::TVerdict TLoginGate::Frame(int32_t handle, const TOutPacketed& header) const {
  std::lock_guard<std::mutex> lock(m_Lock);
  // Checked before the keep-alive test, so even a keep-alive from a refused handle gets Close.
  if (m_Refused.count(handle)) return TVerdict::Close;
  if (header.MainMsg == IPC_Hit) return TVerdict::Pass;
  const bool loggedIn = m_LoggedIn.count(handle) > 0;
  if (header.MainMsg == IPC_Login) {
    if (loggedIn) return TVerdict::Login;
    return header.DataSize >= 0 && header.DataSize <= kMaxLoginPayload ? TVerdict::Login
                                                                        : TVerdict::Close;
  }
  return loggedIn ? TVerdict::Pass : TVerdict::Close;
}

void TLoginGate::LoggedIn(int32_t handle) {
  std::lock_guard<std::mutex> lock(m_Lock);
  m_Waiting.erase(handle);
  m_LoggedIn.insert(handle);
}

bool TLoginGate::Refused(int32_t handle) {
  std::lock_guard<std::mutex> lock(m_Lock);
  m_Waiting.erase(handle);
  m_LoggedIn.erase(handle);
  return m_Refused.insert(handle).second;
}

void TLoginGate::Closed(int32_t handle) {
  std::lock_guard<std::mutex> lock(m_Lock);
  m_Waiting.erase(handle);
  m_LoggedIn.erase(handle);
  m_Refused.erase(handle);
}

std::vector<int32_t> TLoginGate::TakeExpired(uint32_t now) {
  std::vector<int32_t> expired;
  std::lock_guard<std::mutex> lock(m_Lock);
  // With the 5000 ms limit and a stamp of 1000, now 5999 keeps the entry and now 6000 expires it.
  for (auto it = m_Waiting.begin(); it != m_Waiting.end();) {
    // A tick count below the stamp has wrapped: the time counts as run out.
    if (now < it->second || now - it->second >= kLoginTimeOutMs) {
      expired.push_back(it->first);
      it = m_Waiting.erase(it);
    } else {
      ++it;
    }
  }
  return expired;
}

size_t TLoginGate::Waiting() const {
  std::lock_guard<std::mutex> lock(m_Lock);
  return m_Waiting.size();
}

bool TLoginGate::IsLoggedIn(int32_t handle) const {
  std::lock_guard<std::mutex> lock(m_Lock);
  return m_LoggedIn.count(handle) > 0;
}
