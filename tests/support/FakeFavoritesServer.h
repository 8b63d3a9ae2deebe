// A stand-in favourites server for the tests: listens on 127.0.0.1 (port 0, the system picks),
// records every message byte for byte with its connection number and time, and answers from a
// per-type script. It can also write raw bytes split at chosen offsets with pauses, and close a
// connection. One polling thread, bounded waits everywhere. Also built as a small program
// (fake_favourites_server) for the tests that drive the real shell.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "favourites/uFavoritesNet.h"

class TFakeFavoritesServer {
 public:
  struct TRecord {
    int Conn = 0;         // 1 for the first accepted connection, and so on
    uint64_t TimeMs = 0;  // monotonic clock when the last byte arrived
    TFavoritesOutPacketed Header{};
    std::string Bytes;  // header and payload as received
    uint16_t Type() const { return Header.MainType; }
    std::string Payload() const { return Bytes.substr(FAVORITES_HEADER_SIZE); }
  };
  struct TReply {
    uint16_t Result = 0;
    std::string Payload;
  };

  TFakeFavoritesServer();
  ~TFakeFavoritesServer();
  TFakeFavoritesServer(const TFakeFavoritesServer&) = delete;
  TFakeFavoritesServer& operator=(const TFakeFavoritesServer&) = delete;

  bool Start();
  void Stop();
  int Port() const { return m_Port; }

  // The answer to every later message of this type (none for types without one).
  void SetReply(uint16_t type, uint16_t result, std::string payload = {});
  void ClearReply(uint16_t type);

  std::vector<TRecord> Messages();
  std::vector<TRecord> MessagesOf(uint16_t type);
  // Waits (bounded) until count messages of the type have arrived.
  bool WaitFor(uint16_t type, size_t count, int timeoutMs = 10000);
  int Connections();      // accepted so far
  int OpenConnections();  // not closed by either side
  bool WaitForConnections(int count, int timeoutMs = 10000);
  bool WaitForClosed(int conn, int timeoutMs = 10000);

  // Writes the bytes on the connection, cut at the given offsets with a pause between pieces.
  bool SendRaw(int conn, const std::string& bytes, const std::vector<size_t>& splits = {},
               int pauseMs = 30);
  void CloseConnection(int conn);

  // A whole message; dataSize overrides the header's DataSize (for broken headers).
  static std::string Message(uint16_t type, uint16_t result, std::string_view payload = {},
                             uint32_t sign = SIGN_FAVORITES, std::optional<int32_t> dataSize = {});

  // Called on the server thread for every recorded message.
  std::function<void(const TRecord&)> OnRecord;

 private:
  struct TConn {
    int Number = 0;
    int Socket = -1;
    std::string Buffer;
    bool Open = true;
  };
  void Loop();
  void Poll();
  bool WriteAll(int socket, const char* p, size_t n);

  std::mutex m_Lock;  // everything below but the thread
  std::map<uint16_t, TReply> m_Script;
  std::vector<TRecord> m_Records;
  std::vector<TConn> m_Conns;
  std::mutex m_WriteLock;  // one writer per socket at a time
  int m_Listen = -1;
  int m_Port = 0;
  std::atomic<bool> m_Stop{false};
  std::thread m_Thread;
};
