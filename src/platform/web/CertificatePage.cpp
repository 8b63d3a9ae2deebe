/*
 * Turns the engine's certificate flags into a Chinese reason and wraps it in a standalone warning
 * page. Each set flag appends one sentence in a fixed order, so several problems read as
 * consecutive sentences. With no flag matched, one general sentence stands instead.
 */
#include "platform/web/CertificatePage.h"

#include <gio/gio.h>

#include "platform/web/ErrorPage.h"

namespace web {

std::string CertificateErrorReason(unsigned flags) {
  std::string out;
  auto add = [&](GTlsCertificateFlags f, const char* text) {
    if (flags & f) out += text;
  };
  add(G_TLS_CERTIFICATE_UNKNOWN_CA, "此网站的安全证书不是由受信任的证书颁发机构颁发的。");
  add(G_TLS_CERTIFICATE_BAD_IDENTITY, "此网站的安全证书上的名称与网站的地址不符。");
  add(G_TLS_CERTIFICATE_NOT_ACTIVATED, "此网站的安全证书尚未生效。");
  add(G_TLS_CERTIFICATE_EXPIRED, "此网站的安全证书已过期。");
  add(G_TLS_CERTIFICATE_REVOKED, "此网站的安全证书已被吊销。");
  add(G_TLS_CERTIFICATE_INSECURE, "此网站的安全证书使用了不安全的算法。");
  // An empty result, from flags 0 or only unlisted bits, falls back to the general sentence.
  return out.empty() ? std::string("此网站的安全证书有问题。") : out;
}

std::string CertificateErrorPageHtml(const std::string& address, const std::string& reason,
                                     const std::string& continueURL) {
  // The address, the reason and the continue link all pass through EscapedHtml; the link needs
  // this because it sits inside an attribute. The link keeps the id "continue".
  return "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>此网站的安全证书有问题</title></head>"
         "<body style=\"margin:0;background:#fff;color:#333;font:14px sans-serif\">"
         "<div style=\"max-width:560px;margin:100px auto 0;padding:0 24px\">"
         "<h1 style=\"font-size:20px;font-weight:normal;margin:0 0 16px;color:#b00\">此网站的安全证书有问题</h1>"
         "<p style=\"word-break:break-all;margin:0 0 8px\">地址：" +
         EscapedHtml(address) + "</p><p style=\"margin:0 0 16px\">原因：" + EscapedHtml(reason) +
         "</p><p style=\"margin:0 0 16px\">安全证书问题可能表示有人试图欺骗您或截获您向服务器发送的数据。"
         "建议关闭此网页，不要继续浏览该网站。</p>"
         "<p style=\"margin:0\"><a id=\"continue\" href=\"" +
         EscapedHtml(continueURL) + "\">继续浏览此网站(不推荐)</a></p></div></body></html>";
}

}  // namespace web
