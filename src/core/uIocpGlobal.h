// Declarations shared by the two TCP transports: operation kinds, the state record of one
// overlapped operation, a queued send piece, the event shapes, and the plain socket helpers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>

#include "platform/net/CompletionPort.h"
#include "platform/net/NetEvents.h"
#include "platform/net/Winsock.h"

enum TSocketOperation : int32_t {
  OPER_ACCEPT,
  OPER_CONNECT,
  OPER_SEND,
  OPER_RECEIVE,
  OPEN_CLOSE,
  OPER_DISCONNECT
};

enum TLinkType : int32_t { nServer, nClient };

// Length and address of the buffer handed to the system.
struct TDataBuf {
  uint32_t len = 0;
  char* buf = nullptr;
};

inline constexpr int32_t IO_BUFFER_SIZE = 8192;
// Receives and sends use at most this much of a TIOData's buffer.
inline constexpr int32_t IO_PIECE_SIZE = 4096;

// One overlapped operation's state. The overlapped record comes first: a completion hands back
// its address, which is the address of the whole record.
struct TIOData {
  net::TOverlapped Overlapped;
  TDataBuf DataBuf;
  int32_t SocketHandle = 0;
  int32_t Socket = net::INVALID_SOCKET;
  int32_t SequenceNumber = 0;
  TSocketOperation SocketOper = OPER_ACCEPT;
  int32_t BufferLen = 0;
  char Buffer[IO_BUFFER_SIZE] = {};
};
static_assert(std::is_standard_layout_v<TIOData> && offsetof(TIOData, Overlapped) == 0,
              "a completion's overlapped address must be its TIOData's");

inline TIOData* IODataOf(net::TOverlapped* overlapped) {
  return reinterpret_cast<TIOData*>(overlapped);
}

// The most bytes a connection's send queue holds: a peer that stops reading cannot make it
// grow without end. Well above the largest message of the link (a few KiB) or of the
// favourites protocol (2 MiB). A send past it closes the connection and reports WSAENOBUFS.
inline constexpr int64_t SEND_QUEUE_LIMIT = 8 * 1024 * 1024;

// One queued send piece: a private copy of the bytes.
struct TMemNode {
  std::unique_ptr<char[]> Buf;
  int32_t Len = 0;
  TMemNode* Next = nullptr;
};

// Frees a chain of nodes.
inline void FreeMemNodes(TMemNode* node) {
  while (node) {
    TMemNode* next = node->Next;
    delete node;
    node = next;
  }
}

// Event shapes both transports share.
using TOnConnect = std::function<void(const std::string& sIP, int32_t iSocketHandle)>;
using TOnError = std::function<void(int32_t ErrorID, int32_t iSocketHandle)>;
using TOnCheckIP = std::function<bool(const std::string& sIP)>;
using TOnSend = std::function<void(const char* pData, int32_t iDataLen)>;
using TOnDisConnect = std::function<void()>;
using TOnShutdown = std::function<void()>;

// Error codes of the transports' own (the rest are system error codes).
inline constexpr int32_t ERROR_UNKNOWN_OPERATION = 9998;
inline constexpr int32_t ERROR_HANDLER_EXCEPTION = 9999;

// The plain socket helpers (IPv4 only).
using net::ConnectWithTimeout;
using net::CreateConnectSocket;
using net::CreateOverlappedSocket;
using net::GetProcessorCount;
using net::IsPortFree;
