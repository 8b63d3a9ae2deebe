/*
 * Converts UTF-8 account and favourites texts into the GBK wire forms of the protocol and cuts
 * incoming bytes back into messages. Request payloads are INI text built by TIniText, which cuts
 * each value at its first line break and wipes its working copies. Fixed text fields go through
 * PutShortText and GetShortText as a length byte plus GBK bytes. BuildMessage puts a header from
 * MakeHeader, with DataSize set, in front of a payload. TFavoritesFramer keeps one buffer and a
 * start offset, hands each complete header-plus-payload to a callback, and drops everything when a
 * header is bad.
 */
#include "favourites/uFavoritesNet.h"

#include <cstring>

#include "platform/rtl/Strings.h"

namespace favourites {

namespace {

// One row of kResults: a reply type, a result code and the text for that pair.
struct TResultRow {
  uint16_t MainType;
  uint16_t Result;
  std::string_view Text;
};

// Which reply shows which text; every other pair shows nothing.
constexpr TResultRow kResults[] = {
    {FavoritesOnline, FAV_ERR_NO_ACCOUNT, "您登录的账号不存在!"},
    {FavoritesOnline, FAV_ERR_BAD_PASSWORD, "您登录的账号和密码不匹配，请重新登录！"},
    {FavoritesOnline, FAV_ERR_ALREADY_ONLINE, "您登录的账号已经在线，不能重复登录!"},
    {FavoritesDownload, FAV_ERR_NOT_LOGGED_IN, "请您先进行登录！"},
    {FavoritesDownload, FAV_ERR_SERVER, "网络收藏夹出错异常！"},
    {FavoritesDownload, FAV_ERR_NOT_FOUND, "没有找到相应的网络收藏夹！"},
    {FavoritesReg, FAV_ERR_ACCOUNT_EXISTS, "您注册的账号已经存在!"},
    {FavoritesReg, FAV_ERR_GUESTS_CLOSED, "目前网络收藏夹不对游客开放!"},
};


// Builds the GBK INI text line by line; every line ends with CR LF.
class TIniText {
 public:
  // Every payload starts with its section line, such as [Online] followed by CR LF.
  explicit TIniText(std::string_view section) { Line(std::string("[") + std::string(section) + "]"); }
  // The text may hold a password, so it is overwritten before the string releases it.
  ~TIniText() { Wipe(m_Utf8); }
  TIniText& Key(std::string_view key, std::string_view value) {
    std::string line;
    line.reserve(key.size() + value.size() + 1);
    // FirstLine keeps only the text before the first CR or LF, so a value "a\r\nUserPaw=x" gives
    // the line "UserID=a" and no extra key.
    line.append(key).append("=").append(rtl::FirstLine(value));
    Line(line);
    // The line may hold a password, so it is zeroed once it has been copied into m_Utf8.
    Wipe(line);
    return *this;
  }
  // Returns a fresh GBK copy of the whole text; wiping that copy is up to the caller.
  std::string Gbk() const { return rtl::Utf8ToGbk(m_Utf8); }

 private:
  void Line(std::string_view l) { m_Utf8.append(l).append("\r\n"); }
  std::string m_Utf8;
};

// Both Reg and Online use this, with UserStyle always 1 and the keys in the order UserStyle,
// UserID, UserPaw.
std::string CredentialPayload(std::string_view section, std::string_view userId,
                              std::string_view password) {
  TIniText ini(section);
  ini.Key("UserStyle", "1").Key("UserID", userId).Key("UserPaw", password);
  return ini.Gbk();
}

std::string NamePayload(std::string_view section, std::string_view userId,
                        std::string_view favoritesName) {
  TIniText ini(section);
  ini.Key("UserID", userId).Key("FavoritesName", favoritesName);
  return ini.Gbk();
}

}  // namespace

// Linear scan of kResults for an exact pair; no match (FAV_OK, any 7005 reply, an unlisted code)
// gives an empty view.
std::string_view ResultText(uint16_t mainType, uint16_t result) {
  for (const TResultRow& row : kResults)
    if (row.MainType == mainType && row.Result == result) return row.Text;
  return {};
}

// The whole 201-byte field is zeroed first, so a shorter text leaves no bytes of an older one.
// CutToGbkBytes trims the UTF-8 so that its GBK form fits in 200 bytes without splitting a
// character, and the length byte then holds 0 to 200.
void PutShortText(uint8_t* field201, std::string_view utf8) {
  std::memset(field201, 0, FAVORITES_SHORT_TEXT + 1);
  std::string gbk = rtl::Utf8ToGbk(rtl::CutToGbkBytes(utf8, FAVORITES_SHORT_TEXT));
  if (gbk.size() > FAVORITES_SHORT_TEXT) gbk.resize(FAVORITES_SHORT_TEXT);  // cannot happen
  field201[0] = static_cast<uint8_t>(gbk.size());
  std::memcpy(field201 + 1, gbk.data(), gbk.size());
}

std::string GetShortText(const uint8_t* field201) {
  size_t n = field201[0];
  // A received length byte above 200, such as 255, is clamped so only the 200 bytes the field
  // holds are read.
  if (n > FAVORITES_SHORT_TEXT) n = FAVORITES_SHORT_TEXT;
  return rtl::GbkToUtf8(std::string_view(reinterpret_cast<const char*>(field201 + 1), n));
}

TFavoritesOutPacketed MakeHeader(uint16_t mainType, std::string_view userIdUtf8) {
  TFavoritesOutPacketed h;
  // Zeroing the packed struct clears the pads, SubType, Result, SocketHandle and DataSize, so no
  // stray stack bytes reach the wire; BuildMessage sets DataSize later.
  std::memset(&h, 0, sizeof h);
  h.Sign = SIGN_FAVORITES;
  h.MainType = mainType;
  PutShortText(h.UserID, userIdUtf8);
  return h;
}

std::string HeaderUserID(const TFavoritesOutPacketed& header) { return GetShortText(header.UserID); }

std::string RegPayload(std::string_view userId, std::string_view password) {
  return CredentialPayload("Reg", userId, password);
}

std::string OnlinePayload(std::string_view userId, std::string_view password) {
  return CredentialPayload("Online", userId, password);
}

std::string DeletePayload(std::string_view userId, std::string_view favoritesName) {
  return NamePayload("Delete", userId, favoritesName);
}

std::string DownloadPayload(std::string_view userId, std::string_view favoritesName) {
  return NamePayload("Download", userId, favoritesName);
}

std::string UploadPayload(std::string_view favoritesName, std::string_view introduction,
                          std::string_view fileBytes) {
  // The name field sits at offset 0 and the introduction field at 201, each 201 bytes; the file
  // bytes follow unchanged from offset 402.
  std::string out(FAVORITES_UPLOAD_BLOCK, '\0');
  auto* block = reinterpret_cast<uint8_t*>(out.data());
  PutShortText(block, favoritesName);
  PutShortText(block + FAVORITES_SHORT_TEXT + 1, introduction);
  out.append(fileBytes);
  return out;
}

std::string BuildMessage(TFavoritesOutPacketed header, std::string_view payload) {
  // Example: a 100-byte payload gives DataSize 100 and a 324-byte message. A payload over 2097152
  // minus 224 bytes gives an empty string, which SendMsgToFavorites treats as nothing to send.
  if (payload.size() > static_cast<size_t>(FAVORITES_MAX_PAYLOAD)) return {};
  header.DataSize = static_cast<int32_t>(payload.size());
  std::string out;
  out.reserve(FAVORITES_HEADER_SIZE + payload.size());
  out.append(reinterpret_cast<const char*>(&header), sizeof header);
  out.append(payload);
  return out;
}

void Wipe(void* p, size_t n) {
  // A null pointer or a zero length does nothing.
  if (!p || n == 0) return;
  // Volatile stores: the compiler may not drop them as dead before the free.
  volatile unsigned char* q = static_cast<volatile unsigned char*>(p);
  while (n--) *q++ = 0;
}

void Wipe(std::string& s) {
  // Only the current size is zeroed; clear keeps the capacity, so the zeroed bytes stay in the
  // buffer until it is freed.
  Wipe(s.data(), s.size());
  s.clear();
}

}  // namespace favourites

// Bytes from m_Start onward are unconsumed. Each pass reads the header at m_Start and delivers
// only once the header and all DataSize bytes are present. Example: a 324-byte message that
// arrives as 200 and then 124 bytes stops the first call with 200 pending, and the second call
// delivers it and empties the buffer.
bool TFavoritesFramer::Append(const char* data, size_t len, const TDeliver& deliver) {
  if (len > 0) m_Buffer.append(data, len);
  while (m_Buffer.size() - m_Start >= static_cast<size_t>(FAVORITES_HEADER_SIZE)) {
    TFavoritesOutPacketed h;
    std::memcpy(&h, m_Buffer.data() + m_Start, sizeof h);
    // Checked before the length is used, so a negative or huge DataSize can neither overflow whole
    // nor wait forever for bytes.
    if (h.Sign != SIGN_FAVORITES || h.DataSize < 0 || h.DataSize > FAVORITES_MAX_PAYLOAD) {
      Clear();
      return false;
    }
    size_t whole = FAVORITES_HEADER_SIZE + static_cast<size_t>(h.DataSize);
    if (m_Buffer.size() - m_Start < whole) break;
    // The payload pointer is only valid during the call, since the buffer is erased or cleared
    // afterwards; the callback must copy what it keeps.
    if (deliver) deliver(h, m_Buffer.data() + m_Start + FAVORITES_HEADER_SIZE, h.DataSize);
    m_Start += whole;
  }
  // Move the unconsumed rest to the front once the consumed part is worth the copy.
  if (m_Start == m_Buffer.size()) {
    m_Buffer.clear();
    m_Start = 0;
  } else if (m_Start > 0 && m_Start >= m_Buffer.size() / 2) {
    m_Buffer.erase(0, m_Start);
    m_Start = 0;
  }
  return true;
}

void TFavoritesFramer::Clear() {
  m_Buffer.clear();
  // Releases the memory a large or broken message made the buffer grow to.
  m_Buffer.shrink_to_fit();
  m_Start = 0;
}
