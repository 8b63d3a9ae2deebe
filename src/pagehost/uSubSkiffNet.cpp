/*
 * Receives the shell's byte stream on the link connection and turns it into frames. The server
 * shares one event set with every connection it makes; each connection feeds its data into its
 * reassembly buffer, passes each whole frame to OnFrame and, on close, clears the buffer and
 * reports OnLinkLost.
 */
#include "pagehost/uSubSkiffNet.h"

namespace pagehost {

TSkiffClient::TSkiffClient(TSkiffServer* parent, std::shared_ptr<const TSkiffEvents> events)
    : Parent(parent), m_Events(std::move(events)) {
  OnRecive = [this](const char* pData, int32_t iDataLen) { return Recive(pData, iDataLen); };
  OnDisconnect = [this] { Disconnect(); };
}

bool TSkiffClient::Recive(const char* pData, int32_t iDataLen) {
  // An empty or negative read is ignored and the connection stays open.
  if (iDataLen <= 0) return true;
  const bool ok = SpareBuf.Feed(pData, static_cast<size_t>(iDataLen),
                                [&](const TOutPacketed& header, std::string_view payload) {
                                  if (m_Events->OnFrame) m_Events->OnFrame(header, payload);
                                });
  if (!ok) {
    SpareBuf.LogBreach("Skiff: link to the shell");
    // A framing breach is logged and the connection closed; the close then goes through Disconnect
    // and OnLinkLost.
    Close();
  }
  return true;
}

void TSkiffClient::Disconnect() {
  // Cleared before the owner hears of the loss.
  SpareBuf.Reset();
  if (m_Events->OnLinkLost) m_Events->OnLinkLost();
}

TSkiffServer::TSkiffServer(TSkiffEvents events, int32_t iSendLen) : TSocketServer(0) {
  // Shared, so connections keep the events alive after the server part is gone.
  auto shared = std::make_shared<const TSkiffEvents>(std::move(events));
  SendLen = iSendLen + IO_PIECE_SIZE;
  OnCreateClientSocket = [this, shared]() -> std::unique_ptr<TSocketClient> {
    auto client = std::make_unique<TSkiffClient>(this, shared);
    // Records the most recently created connection.
    pClient = client.get();
    return client;
  };
  OnError = [](int32_t, int32_t) {};
}

}  // namespace pagehost
