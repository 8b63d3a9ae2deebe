/*
 * Runs a loopback TCP server for tests on its own thread. Start listens on a system-chosen port
 * and launches Loop, which calls Poll every 2 ms until Stop. Poll accepts connections, drains each
 * socket into a per-connection buffer, frames messages by the header's DataSize, records them and
 * sends any scripted reply. m_Lock guards the script, records and connections shared with
 * test-thread calls. m_WriteLock keeps writes from interleaving.
 */
#include "support/FakeFavoritesServer.h"

#include <chrono>
#include <cstring>

#include "platform/net/Winsock.h"
#include "platform/rtl/System.h"

namespace {

// Checks every 5 ms; after the deadline it asks once more, so a condition met right at the timeout
// still counts.
bool WaitUntil(const std::function<bool()>& pred, int timeoutMs) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!pred()) {
    if (std::chrono::steady_clock::now() > deadline) return pred();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

}  // namespace

TFakeFavoritesServer::TFakeFavoritesServer() = default;

TFakeFavoritesServer::~TFakeFavoritesServer() { Stop(); }

bool TFakeFavoritesServer::Start() {
  int error = 0;
  // Port 0 lets the system pick a free port, which GetLocalPort reads back once listening.
  m_Listen = net::CreateOverlappedSocket("127.0.0.1", 0, net::TSocketType::Stream, &error);
  if (m_Listen == net::INVALID_SOCKET) return false;
  if (net::ListenSocket(m_Listen) != 0) {
    net::CloseSocket(m_Listen);
    m_Listen = -1;
    return false;
  }
  m_Port = net::GetLocalPort(m_Listen);
  m_Stop = false;
  m_Thread = std::thread([this] { Loop(); });
  return true;
}

void TFakeFavoritesServer::Stop() {
  m_Stop = true;
  // Joining first means Poll is never mid-read when sockets close. Entries stay in m_Conns so
  // numbers stay valid, and the destructor's second Stop finds nothing left to close.
  if (m_Thread.joinable()) m_Thread.join();
  std::lock_guard<std::mutex> lock(m_Lock);
  for (TConn& c : m_Conns)
    if (c.Open) {
      net::CloseSocket(c.Socket);
      c.Open = false;
    }
  if (m_Listen != -1) net::CloseSocket(m_Listen);
  m_Listen = -1;
}

void TFakeFavoritesServer::SetReply(uint16_t type, uint16_t result, std::string payload) {
  std::lock_guard<std::mutex> lock(m_Lock);
  // Replaces any earlier reply for the type, taking effect from the next message Poll frames.
  m_Script[type] = TReply{result, std::move(payload)};
}

void TFakeFavoritesServer::ClearReply(uint16_t type) {
  std::lock_guard<std::mutex> lock(m_Lock);
  m_Script.erase(type);
}

std::vector<TFakeFavoritesServer::TRecord> TFakeFavoritesServer::Messages() {
  std::lock_guard<std::mutex> lock(m_Lock);
  return m_Records;
}

std::vector<TFakeFavoritesServer::TRecord> TFakeFavoritesServer::MessagesOf(uint16_t type) {
  std::vector<TRecord> out;
  std::lock_guard<std::mutex> lock(m_Lock);
  for (const TRecord& r : m_Records)
    if (r.Type() == type) out.push_back(r);
  return out;
}

bool TFakeFavoritesServer::WaitFor(uint16_t type, size_t count, int timeoutMs) {
  return WaitUntil([&] { return MessagesOf(type).size() >= count; }, timeoutMs);
}

int TFakeFavoritesServer::Connections() {
  std::lock_guard<std::mutex> lock(m_Lock);
  return static_cast<int>(m_Conns.size());
}

int TFakeFavoritesServer::OpenConnections() {
  std::lock_guard<std::mutex> lock(m_Lock);
  int n = 0;
  for (const TConn& c : m_Conns) n += c.Open ? 1 : 0;
  return n;
}

bool TFakeFavoritesServer::WaitForConnections(int count, int timeoutMs) {
  return WaitUntil([&] { return Connections() >= count; }, timeoutMs);
}

bool TFakeFavoritesServer::WaitForClosed(int conn, int timeoutMs) {
  return WaitUntil(
      [&] {
        std::lock_guard<std::mutex> lock(m_Lock);
        // Numbers are 1-based; a number not yet accepted counts as open, so the wait lasts until
        // it appears and closes or time runs out.
        return conn >= 1 && conn <= static_cast<int>(m_Conns.size()) && !m_Conns[conn - 1].Open;
      },
      timeoutMs);
}

bool TFakeFavoritesServer::WriteAll(int socket, const char* p, size_t n) {
  // A would-block send is retried every 1 ms for up to 10 s; any other error fails at once.
  std::lock_guard<std::mutex> lock(m_WriteLock);
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (n > 0) {
    int error = 0;
    int sent = net::Send(socket, p, static_cast<int>(n), &error);
    if (sent > 0) {
      p += sent;
      n -= static_cast<size_t>(sent);
      continue;
    }
    if (error != net::WSAEWOULDBLOCK || std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

bool TFakeFavoritesServer::SendRaw(int conn, const std::string& bytes, const std::vector<size_t>& splits,
                                   int pauseMs) {
  int socket = -1;
  {
    // The socket is taken under m_Lock but written without it, so a slow write never stalls Poll.
    std::lock_guard<std::mutex> lock(m_Lock);
    if (conn < 1 || conn > static_cast<int>(m_Conns.size()) || !m_Conns[conn - 1].Open) return false;
    socket = m_Conns[conn - 1].Socket;
  }
  size_t from = 0;
  for (size_t cut : splits) {
    // Offsets that don't increase or lie outside the bytes are skipped: for 10 bytes with splits
    // {3, 3, 12, 7} it writes 0–3, pauses, writes 3–7, pauses, then writes 7–10.
    if (cut <= from || cut >= bytes.size()) continue;
    if (!WriteAll(socket, bytes.data() + from, cut - from)) return false;
    from = cut;
    std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
  }
  return WriteAll(socket, bytes.data() + from, bytes.size() - from);
}

void TFakeFavoritesServer::CloseConnection(int conn) {
  std::lock_guard<std::mutex> lock(m_Lock);
  if (conn < 1 || conn > static_cast<int>(m_Conns.size())) return;
  TConn& c = m_Conns[conn - 1];
  // The entry stays so later connections keep their numbers; Poll skips it once Open is false.
  if (!c.Open) return;
  net::CloseSocket(c.Socket);
  c.Open = false;
}

std::string TFakeFavoritesServer::Message(uint16_t type, uint16_t result, std::string_view payload,
                                          uint32_t sign, std::optional<int32_t> dataSize) {
  TFavoritesOutPacketed h;
  // Zeroing leaves every header field not set here, UserID included, as zero; the header goes out
  // as its raw in-memory bytes.
  std::memset(&h, 0, sizeof h);
  h.Sign = sign;
  h.MainType = type;
  h.Result = result;
  h.DataSize = dataSize ? *dataSize : static_cast<int32_t>(payload.size());
  std::string out(reinterpret_cast<const char*>(&h), sizeof h);
  out.append(payload);
  return out;
}

void TFakeFavoritesServer::Loop() {
  while (!m_Stop) {
    Poll();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

void TFakeFavoritesServer::Poll() {
  for (;;) {
    int error = 0;
    int s = net::AcceptPending(m_Listen, &error);
    if (s == net::INVALID_SOCKET) break;
    std::lock_guard<std::mutex> lock(m_Lock);
    TConn c;
    c.Number = static_cast<int>(m_Conns.size()) + 1;
    c.Socket = s;
    m_Conns.push_back(std::move(c));
  }
  std::vector<std::pair<int, std::string>> replies;  // socket, bytes
  std::vector<TRecord> fresh;
  {
    std::lock_guard<std::mutex> lock(m_Lock);
    for (TConn& c : m_Conns) {
      if (!c.Open) continue;
      char buf[65536];
      for (;;) {
        int error = 0;
        // Drains until the socket would block; zero bytes (peer closed) or any other error closes
        // it, but bytes already buffered are still framed.
        int n = net::Recv(c.Socket, buf, sizeof buf, &error);
        if (n > 0) {
          c.Buffer.append(buf, static_cast<size_t>(n));
          continue;
        }
        if (n == 0 || error != net::WSAEWOULDBLOCK) {
          net::CloseSocket(c.Socket);
          c.Open = false;
        }
        break;
      }
      while (c.Buffer.size() >= static_cast<size_t>(FAVORITES_HEADER_SIZE)) {
        TRecord r;
        std::memcpy(&r.Header, c.Buffer.data(), sizeof r.Header);
        // A negative DataSize counts as no payload; a wrong signature takes the whole buffer as
        // one record instead of stalling framing. A message still short of its length waits for
        // the next poll.
        size_t whole = FAVORITES_HEADER_SIZE + static_cast<size_t>(r.Header.DataSize < 0 ? 0 : r.Header.DataSize);
        if (r.Header.Sign != SIGN_FAVORITES) whole = c.Buffer.size();  // record the rest as it is
        if (c.Buffer.size() < whole) break;
        r.Conn = c.Number;
        r.TimeMs = rtl::GetTickCount64();
        r.Bytes = c.Buffer.substr(0, whole);
        c.Buffer.erase(0, whole);
        auto it = m_Script.find(r.Type());
        // No reply for FavoritesHit or a connection just closed; the reply carries the request's
        // UserID, written at byte 16.
        if (it != m_Script.end() && c.Open && r.Type() != FavoritesHit) {
          std::string reply = Message(r.Type(), it->second.Result, it->second.Payload);
          std::memcpy(reply.data() + 16, r.Header.UserID, sizeof r.Header.UserID);
          replies.emplace_back(c.Socket, std::move(reply));
        }
        m_Records.push_back(r);
        fresh.push_back(std::move(r));
      }
    }
  }
  // Runs after m_Lock is released, so OnRecord may call back into the server and writes don't
  // block other callers.
  for (const TRecord& r : fresh)
    if (OnRecord) OnRecord(r);
  for (auto& [socket, bytes] : replies) WriteAll(socket, bytes.data(), bytes.size());
}
