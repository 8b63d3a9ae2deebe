// The online favourites protocol: one packed 224-byte header, TFavoritesOutPacketed, then
// DataSize payload bytes, in both directions. This unit is the catalogue of the link: the
// message types, the result codes with their texts, the builders of every request payload
// (INI text in GBK, every line ended by CR LF) and the framer that cuts a byte stream into
// messages. It owns no socket and no thread.
//
// Texts come in as UTF-8 and leave as GBK. Fixed-size text fields (the header's UserID, the
// upload block's name and introduction) are one length byte and at most 200 GBK bytes, cut on a
// character boundary; the INI payloads carry the whole text. An INI value is cut at its first
// CR or LF, so an account or a name can never add a key.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#pragma pack(push, 1)
struct TFavoritesOutPacketed {
  uint32_t Sign;
  uint16_t MainType;
  uint16_t SubType;
  uint16_t Result;
  uint8_t Pad1[2];
  int32_t SocketHandle;
  uint8_t UserID[201];  // length byte, then up to 200 GBK bytes
  uint8_t Pad2[3];
  int32_t DataSize;
};
#pragma pack(pop)

static_assert(sizeof(TFavoritesOutPacketed) == 224);
static_assert(offsetof(TFavoritesOutPacketed, Sign) == 0);
static_assert(offsetof(TFavoritesOutPacketed, MainType) == 4);
static_assert(offsetof(TFavoritesOutPacketed, SubType) == 6);
static_assert(offsetof(TFavoritesOutPacketed, Result) == 8);
static_assert(offsetof(TFavoritesOutPacketed, Pad1) == 10);
static_assert(offsetof(TFavoritesOutPacketed, SocketHandle) == 12);
static_assert(offsetof(TFavoritesOutPacketed, UserID) == 16);
static_assert(offsetof(TFavoritesOutPacketed, Pad2) == 217);
static_assert(offsetof(TFavoritesOutPacketed, DataSize) == 220);

inline constexpr uint32_t SIGN_FAVORITES = 0xBBBBBBBB;
inline constexpr int32_t FAVORITES_HEADER_SIZE = 224;
// The longest message the client sends, header included, and so the longest payload.
inline constexpr int32_t FAVORITES_MAX_MESSAGE = 2097152;
inline constexpr int32_t FAVORITES_MAX_PAYLOAD = FAVORITES_MAX_MESSAGE - FAVORITES_HEADER_SIZE;
// Fixed text fields: one length byte, then this many bytes at most.
inline constexpr size_t FAVORITES_SHORT_TEXT = 200;
inline constexpr size_t FAVORITES_UPLOAD_BLOCK = 402;

enum TFavoritesType : uint16_t {
  FavoritesReg = 7001,
  FavoritesOnline = 7002,
  FavoritesOffline = 7003,
  FavoritesUpload = 7004,
  FavoritesDownlist = 7005,
  FavoritesClear = 7006,
  FavoritesDelete = 7007,
  FavoritesDownload = 7008,
  FavoritesHit = 9000,
};

inline constexpr uint16_t FAV_OK = 0;
inline constexpr uint16_t FAV_ERR_NO_ACCOUNT = 1003;
inline constexpr uint16_t FAV_ERR_BAD_PASSWORD = 1004;
inline constexpr uint16_t FAV_ERR_ALREADY_ONLINE = 1005;
inline constexpr uint16_t FAV_ERR_NOT_LOGGED_IN = 1006;
inline constexpr uint16_t FAV_ERR_SERVER = 1007;
inline constexpr uint16_t FAV_ERR_NOT_FOUND = 1008;
inline constexpr uint16_t FAV_ERR_ACCOUNT_EXISTS = 1009;
inline constexpr uint16_t FAV_ERR_GUESTS_CLOSED = 1100;

namespace favourites {

// The text the main window shows for a reply's result, or empty when that reply with that
// result shows nothing (success, codes the reply does not list, every 7005 error).
std::string_view ResultText(uint16_t mainType, uint16_t result);

// A zeroed header with the sign, the type and the account (cut to 200 GBK bytes).
TFavoritesOutPacketed MakeHeader(uint16_t mainType, std::string_view userIdUtf8 = {});
// The header's account as UTF-8.
std::string HeaderUserID(const TFavoritesOutPacketed& header);

// One fixed text field: length byte, at most 200 GBK bytes, never half a character.
void PutShortText(uint8_t* field201, std::string_view utf8);
std::string GetShortText(const uint8_t* field201);

// The request payloads, GBK INI text.
std::string RegPayload(std::string_view userId, std::string_view password);
std::string OnlinePayload(std::string_view userId, std::string_view password);
std::string DeletePayload(std::string_view userId, std::string_view favoritesName);
std::string DownloadPayload(std::string_view userId, std::string_view favoritesName);
// The 402-byte block (name and introduction) followed by the file's bytes as stored.
std::string UploadPayload(std::string_view favoritesName, std::string_view introduction,
                          std::string_view fileBytes);

// Header (with DataSize set) and payload in one buffer; empty when the whole would exceed
// FAVORITES_MAX_MESSAGE.
std::string BuildMessage(TFavoritesOutPacketed header, std::string_view payload);

// Overwrites the bytes so a password never outlives its use in freed memory.
void Wipe(std::string& s);
void Wipe(void* p, size_t n);

}  // namespace favourites

// Reassembles messages from the chunks one connection delivers.
class TFavoritesFramer {
 public:
  using TDeliver =
      std::function<void(const TFavoritesOutPacketed& header, const char* payload, int32_t len)>;

  // Appends the chunk and delivers every complete message in order. False when the stream
  // broke the protocol (a wrong sign, a DataSize below 0 or above the longest payload): the
  // caller closes the connection; the buffer is then empty.
  bool Append(const char* data, size_t len, const TDeliver& deliver);
  void Clear();
  size_t Pending() const { return m_Buffer.size() - m_Start; }

 private:
  std::string m_Buffer;
  size_t m_Start = 0;  // first unconsumed byte
};
