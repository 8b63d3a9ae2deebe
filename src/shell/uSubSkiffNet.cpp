/*
 * Accepts page-host connections from this machine only and turns each byte stream into whole
 * frames. Each TSubSkiffClient feeds received bytes into its own TIPCFrameReader and passes every
 * complete frame to the shared OnFrame. The server creates the clients and reports each admission.
 */
#include "shell/uSubSkiffNet.h"

#include "platform/rtl/Strings.h"

TSubSkiffClient::TSubSkiffClient(TSubSkiffServer* parent,
                                 std::shared_ptr<const TSubSkiffEvents> events)
    : Parent(parent), m_Events(std::move(events)) {
  OnRecive = [this](const char* pData, int32_t iDataLen) { return Recive(pData, iDataLen); };
  OnDisconnect = [this] { Disconnect(); };
}

bool TSubSkiffClient::Recive(const char* pData, int32_t iDataLen) {
  // Empty or negative reads are ignored. Every path returns true; a framing breach is handled by
  // closing the connection, not by the return value.
  if (iDataLen <= 0) return true;
  const int32_t handle = GetSocketHandle();
  const bool ok = SpareBuf.Feed(pData, static_cast<size_t>(iDataLen),
                                [&](const TOutPacketed& header, std::string_view payload) {
                                  if (m_Events->OnFrame) m_Events->OnFrame(header, payload, handle);
                                });
  if (!ok) {
    SpareBuf.LogBreach("Qelm: page-host connection");
    Close();
  }
  return true;
}

void TSubSkiffClient::Disconnect() {
  // The buffer is emptied before OnLinkClosed runs, so no partial frame is left in it.
  SpareBuf.Reset();
  if (m_Events->OnLinkClosed) m_Events->OnLinkClosed(GetSocketHandle());
}

TSubSkiffServer::TSubSkiffServer(TSubSkiffEvents events, int32_t iSendLen) : TSocketServer(0) {
  auto shared = std::make_shared<const TSubSkiffEvents>(std::move(events));
  SendLen = iSendLen + IO_PIECE_SIZE;
  OnCreateClientSocket = [this, shared]() -> std::unique_ptr<TSocketClient> {
    return std::make_unique<TSubSkiffClient>(this, shared);
  };
  OnCheckIP = &TSubSkiffServer::CheckIP;
  OnConect = [shared](const std::string&, int32_t handle) {
    if (shared->OnLinkOpened) shared->OnLinkOpened(handle);
  };
  OnError = [](int32_t, int32_t) {};
}

bool TSubSkiffServer::CheckIP(const std::string& sIP) {
  const std::string ip = rtl::UpperAscii(rtl::Trim(sIP));
  return ip == "127.0.0.1" || ip == "0.0.0.0";
}
