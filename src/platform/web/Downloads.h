// File downloads of the page control. A navigation the engine does not show (an attachment, a
// type it cannot display) and a link saved on purpose become a TDownload, handed to the page's
// owner (TWebBrowser::OnDownload), which asks the user where it goes and starts or cancels it.
// The engine's own transfer carries it to the end: the one request the page made, with the
// page's session (cookies, a login the user gave, a certificate the user accepted, the proxy).
// It writes into a hidden folder of ours beside the target, renamed over the target only at the
// end: a failed, cut-off or cancelled transfer leaves nothing under the chosen name.
//
// Everything runs on the window thread. The engine keeps a transfer going when its page closes;
// the events then still reach whoever holds the download.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace web {

// Finished: the body's end was seen (an identity body of its declared length). Unconfirmed: the
// file is saved, but nothing tells a whole body from a cut one (chunked or compressed bodies:
// the engine reports both as ended). Interrupted: the page host ended during the transfer
// (told by the next one, which removed what was left).
enum class TDownloadEnd { Finished, Unconfirmed, Failed, Cancelled, Interrupted };

class TDownload {
 public:
  virtual ~TDownload() = default;
  virtual std::string URL() const = 0;
  // The name to propose, made a plain file name: the attachment header's, else the one the
  // page gave (a link's download attribute), else the address's last segment; for a body the
  // page made itself (blob:, data:) without a name, the page's title ("download" when nothing
  // is left).
  virtual std::string FileName() const = 0;
  // The user asked for this one (a save command of ours), not the page.
  virtual bool Requested() const = 0;
  // Starts the transfer into path (replacing a file of that name at the end: the caller has
  // asked the user). An empty path cancels. Only the first Start or Cancel counts.
  virtual void Start(const std::string& path) = 0;
  virtual void Cancel() = 0;

  // Bytes so far and in all (0 when the server does not say).
  std::function<void(uint64_t received, uint64_t total)> OnProgress;
  // Once, at the end; reason says why a transfer failed, or why a saved file is unconfirmed
  // (in Chinese), empty otherwise.
  std::function<void(TDownloadEnd end, const std::string& reason)> OnEnded;
};

// Removes what the transfers of page hosts that ended in the middle of them left (each
// process notes its transfers under the user's cache folder while it lives) and returns the
// paths those transfers were going to.
std::vector<std::string> TakeInterruptedDownloads();

// Cancels the transfers still running (the page host is ending) and removes their files.
void AbandonDownloads();

// The desktop's download folder (XDG), else "Downloads" in the home folder; made when missing.
std::string DownloadFolder();

// name made a plain file name: valid UTF-8 (bytes that are not are read as GBK, else each
// becomes "_"), no Unicode format characters (direction marks, embeddings, overrides,
// isolates), no path separators or control characters, no leading dots (so never "." or ".."),
// trimmed, at most 200 bytes cut between characters with a short extension kept; fallback when
// nothing is left.
std::string SafeFileName(const std::string& name, const std::string& fallback);

// The last segment of an address's path, without query or fragment, percent-decoded; empty for
// an address that ends in "/".
std::string AddressLastSegment(const std::string& url);

// The name to propose for what an address names (a picture, a download): its last segment made
// a plain file name; fallback for an address of a host alone or one that ends in "/".
std::string ProposedFileName(const std::string& url, const std::string& fallback);

// The name to propose for a page saved as a file: its title, else its address's last segment
// without its own extension, else "page"; ending in extension (".mhtml", ".pdf").
std::string PageFileName(const std::string& title, const std::string& address, const std::string& extension);

// The usual file extension of a MIME type (".pdf" for "application/pdf"); empty when unknown.
std::string ExtensionForType(const std::string& mimeType);

}  // namespace web
