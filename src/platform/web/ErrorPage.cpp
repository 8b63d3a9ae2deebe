/*
 * Turns a failed load into Chinese words and a page of markup: LoadErrorReason maps an error's
 * domain name, code and message to a sentence, ErrorPageHtml puts the escaped address and reason
 * into a fixed page, and AskAgainAfterEngineCancel decides whether a cancel the engine made by
 * itself is asked again instead of shown. Domains are compared by the quark's name, so callers
 * pass a string, not the quark.
 */
#include "platform/web/ErrorPage.h"

#include <gio/gio.h>
#include <webkit2/webkit2.h>

namespace web {

namespace {

std::string Escaped(const std::string& text) {
  // Passing the size escapes the whole string, including bytes after an embedded NUL; the result
  // is copied, then freed.
  gchar* e = g_markup_escape_text(text.c_str(), static_cast<gssize>(text.size()));
  std::string out = e ? e : "";
  g_free(e);
  return out;
}

bool Is(const std::string& domain, GQuark quark) { return domain == g_quark_to_string(quark); }

}  // namespace

std::string EscapedHtml(const std::string& text) { return Escaped(text); }

bool AskAgainAfterEngineCancel(const TFailedLoad& load) {
  return !load.Stopped && Is(load.Domain, G_IO_ERROR) && load.Code == G_IO_ERROR_CANCELLED && !load.Address.empty() &&
         load.Address == load.PlainRequest && load.Address != load.Retried;
}

std::string LoadErrorReason(const std::string& domain, int code, const std::string& message) {
  if (Is(domain, G_RESOLVER_ERROR)) return "找不到服务器，请检查地址是否正确。";
  if (Is(domain, G_TLS_ERROR)) return "无法建立安全连接：服务器的证书无效或不受信任。";
  // An unlisted I/O code falls through to the message and domain checks below.
  if (Is(domain, G_IO_ERROR)) {
    switch (code) {
      case G_IO_ERROR_CONNECTION_REFUSED: return "服务器拒绝了连接。";
      case G_IO_ERROR_TIMED_OUT: return "连接超时，服务器没有响应。";
      case G_IO_ERROR_HOST_NOT_FOUND: return "找不到服务器，请检查地址是否正确。";
      case G_IO_ERROR_HOST_UNREACHABLE:
      case G_IO_ERROR_NETWORK_UNREACHABLE: return "无法连接到服务器，网络不可达。";
      case G_IO_ERROR_BROKEN_PIPE:
      case G_IO_ERROR_PARTIAL_INPUT: return "连接意外中断。";
      case G_IO_ERROR_NO_SPACE: return "磁盘空间不足。";
      case G_IO_ERROR_PERMISSION_DENIED: return "没有写入权限。";
      case G_IO_ERROR_NOT_FOUND: return "文件不存在。";
      case G_IO_ERROR_CANCELLED: return "已取消。";
      case G_IO_ERROR_PROXY_FAILED:
      case G_IO_ERROR_PROXY_AUTH_FAILED:
      case G_IO_ERROR_PROXY_NEED_AUTH:
      case G_IO_ERROR_PROXY_NOT_ALLOWED: return "无法通过代理服务器连接。";
      default: break;
    }
  }
  if (Is(domain, WEBKIT_NETWORK_ERROR)) {
    switch (code) {
      case WEBKIT_NETWORK_ERROR_UNKNOWN_PROTOCOL: return "不支持这种地址。";
      case WEBKIT_NETWORK_ERROR_FILE_DOES_NOT_EXIST: return "文件不存在。";
      case WEBKIT_NETWORK_ERROR_CANCELLED: return "已取消。";
      case WEBKIT_NETWORK_ERROR_TRANSPORT: return "网络传输出错。";
      default: break;
    }
  }
  // Unlike the I/O and network domains, any policy or download code gets a text of its own domain.
  if (Is(domain, WEBKIT_POLICY_ERROR)) {
    switch (code) {
      case WEBKIT_POLICY_ERROR_CANNOT_SHOW_URI: return "无法显示这个地址。";
      case WEBKIT_POLICY_ERROR_CANNOT_SHOW_MIME_TYPE: return "无法显示这种类型的内容。";
      case WEBKIT_POLICY_ERROR_CANNOT_USE_RESTRICTED_PORT: return "出于安全原因，不允许访问这个端口。";
      default: return "网页的加载被中止。";
    }
  }
  if (Is(domain, WEBKIT_DOWNLOAD_ERROR)) {
    switch (code) {
      case WEBKIT_DOWNLOAD_ERROR_CANCELLED_BY_USER: return "已取消。";
      case WEBKIT_DOWNLOAD_ERROR_DESTINATION: return "无法写入保存的位置。";
      default: return "下载失败。";
    }
  }
  // The network layer's and the engine's own checks (more than 20 redirections) give no code
  // of their own to tell them by: their English words do.
  if (message.find("redirect") != std::string::npos) return "网页的重定向次数过多，无法打开。";
  // Checked after the redirect words, so a redirect failure from the HTTP library's domain keeps
  // its own text.
  if (domain.find("soup") != std::string::npos) return "服务器的响应无法读取。";
  // Example: an unknown domain with code 7 ends as the general text holding "7".
  return "无法打开网页（错误代码 " + std::to_string(code) + "）。";
}

std::string ErrorPageHtml(const std::string& address, const std::string& reason) {
  // Only the address and reason are escaped; the rest is fixed markup with inline styles and no
  // script.
  return "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>无法显示网页</title></head>"
         "<body style=\"margin:0;background:#fff;color:#333;font:14px sans-serif\">"
         "<div style=\"max-width:560px;margin:100px auto 0;padding:0 24px\">"
         "<h1 style=\"font-size:20px;font-weight:normal;margin:0 0 16px\">无法显示此网页</h1>"
         "<p style=\"word-break:break-all;margin:0 0 8px\">地址：" +
         Escaped(address) + "</p><p style=\"margin:0 0 16px\">原因：" + Escaped(reason) +
         "</p><p style=\"color:#777;margin:0\">请检查地址和网络连接，然后刷新重试。</p></div></body></html>";
}

}  // namespace web
