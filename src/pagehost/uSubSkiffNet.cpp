#include "pagehost/uSubSkiffNet.h"

namespace pagehost {

TSkiffClient::TSkiffClient(TSkiffServer* parent) : Parent(parent) {
  OnRecive = [this](const char* pData, int32_t iDataLen) { return Recive(pData, iDataLen); };
  OnDisconnect = [this] { Disconnect(); };
}

bool TSkiffClient::Recive(const char* pData, int32_t iDataLen) {
  if (iDataLen <= 0) return true;
  const bool ok = SpareBuf.Feed(pData, static_cast<size_t>(iDataLen),
                                [&](const TOutPacketed& header, std::string_view payload) {
                                  if (Parent->OnFrame) Parent->OnFrame(header, payload);
                                });
  if (!ok) {
    SpareBuf.LogBreach("Skiff: link to the shell");
    Close();
  }
  return true;
}

void TSkiffClient::Disconnect() {
  SpareBuf.Reset();
  if (Parent->OnLinkLost) Parent->OnLinkLost();
}

TSkiffServer::TSkiffServer(int32_t iSendLen) : TSocketServer(0) {
  SendLen = iSendLen + IO_PIECE_SIZE;
  OnCreateClientSocket = [this]() -> std::unique_ptr<TSocketClient> {
    auto client = std::make_unique<TSkiffClient>(this);
    pClient = client.get();
    return client;
  };
  OnError = [](int32_t, int32_t) {};
}

}  // namespace pagehost
