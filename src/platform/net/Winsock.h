// Plain socket helpers in the shape the transports use them: IPv4 TCP sockets as integer
// descriptors, error codes as the system's errno values under the names the transports test for.
// Only this layer includes the system's socket headers.
#pragma once

#include <cerrno>
#include <cstdint>
#include <string>

namespace net {

using TSocket = int;
inline constexpr TSocket INVALID_SOCKET = -1;

// Error codes the transports name. They are errno values, so they print as the system's own.
inline constexpr int WSAEWOULDBLOCK = EWOULDBLOCK;
inline constexpr int WSAENOTSOCK = ENOTSOCK;
inline constexpr int WSAEOPNOTSUPP = EOPNOTSUPP;
inline constexpr int WSAECONNABORTED = ECONNABORTED;
inline constexpr int WSAECONNRESET = ECONNRESET;
inline constexpr int WSAENOTCONN = ENOTCONN;
inline constexpr int WSAECONNREFUSED = ECONNREFUSED;
inline constexpr int WSAETIMEDOUT = ETIMEDOUT;
inline constexpr int WSAEINVAL = EINVAL;
inline constexpr int WSAEALREADY = EALREADY;
inline constexpr int WSAENOBUFS = ENOBUFS;
// A pending overlapped operation ended because its socket was closed.
inline constexpr int WSA_OPERATION_ABORTED = ECANCELED;

enum class TSocketType { Stream, Datagram };

// The number of processors the system reports (at least 1).
int GetProcessorCount();

// True when a TCP socket can be bound to any local address on the port and listen there.
bool IsPortFree(int port);

// A non-blocking, close-on-exec IPv4 socket; bound to address:port when address is not empty
// ("0.0.0.0" is any local address). Broadcast is switched off for datagram sockets.
// INVALID_SOCKET on failure, with the error code in *error.
TSocket CreateOverlappedSocket(const std::string& address, int port, TSocketType type, int* error);

// A listening TCP socket on address:port (non-blocking, close-on-exec, address reuse on, linger
// off), or INVALID_SOCKET with the error code in *error.
TSocket CreateListenSocket(const std::string& address, int port, int* error);

// A connected TCP socket (non-blocking, linger off) or INVALID_SOCKET with the error in *error.
// A refused connection fails as soon as the system knows it, not after the time-out.
TSocket CreateConnectSocket(const std::string& address, int port, int timeoutSeconds, int* error);

// Connects a non-blocking socket, waiting at most timeoutSeconds for the connection to be made.
bool ConnectWithTimeout(TSocket s, const std::string& address, int port, int timeoutSeconds,
                        int* error);

// Closes the socket. Overlapped operations still pending on it complete with
// WSA_OPERATION_ABORTED through their completion port. 0 or the error code.
int CloseSocket(TSocket s);

// The small set of options and calls the transports use; each answers 0 or the error code.
int SetReuseAddress(TSocket s, bool on);
int SetDontLinger(TSocket s);
int SetAbortiveClose(TSocket s);  // closing then resets the connection instead of ending it
int SetNonBlocking(TSocket s, bool on);
int SetNoDelay(TSocket s, bool on);
int BindSocket(TSocket s, const std::string& address, int port);
int ListenSocket(TSocket s);  // with the system's largest backlog
int ShutdownSocket(TSocket s);  // both directions

// One non-overlapped receive or send (never raises SIGPIPE). The byte count, 0 for a receive
// when the peer closed, or -1 with the error in *error (WSAEWOULDBLOCK: nothing to do now).
int Recv(TSocket s, void* buf, int len, int* error);
int Send(TSocket s, const void* buf, int len, int* error);

// Plain blocking calls for simple tools and measurements (the socket must be in blocking
// mode): SendAll writes every byte or fails; RecvBlocking waits for at least one byte (0: the
// peer closed). -1 with the error in *error.
int SendAll(TSocket s, const void* buf, int len, int* error);
int RecvBlocking(TSocket s, void* buf, int len, int* error);
TSocket AcceptBlocking(TSocket listenSocket, int* error);

// One non-overlapped accept of a waiting connection (non-blocking, close-on-exec), or
// INVALID_SOCKET with the error in *error (WSAEWOULDBLOCK: none waits).
TSocket AcceptPending(TSocket listenSocket, int* error);

// Dotted IPv4 text of the peer or of the local end; empty when unknown.
std::string GetPeerAddress(TSocket s);
std::string GetLocalAddress(TSocket s);
// The local port of a bound socket, or -1.
int GetLocalPort(TSocket s);
// True when the far end of a connected IPv4 socket is a socket of process pid on this machine
// (read from /proc: the peer's socket by its address and port, then pid's descriptors).
bool PeerIsProcess(TSocket s, int32_t pid);

// True when text is a dotted IPv4 address ("0.0.0.0" included).
bool IsDottedAddress(const std::string& text);

}  // namespace net
