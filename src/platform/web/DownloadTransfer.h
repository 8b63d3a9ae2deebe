// The engine's transfer of a download, seen from our side: what can be known of a response
// body's end, and the note each page host keeps of the transfers it runs, so that what one that
// ended in the middle of a transfer left on disk is removed (and told) by the next one.
//
// The engine writes the file itself, in its network process, into a hidden work folder of ours
// beside the target (it adds its own ".wkdownload" file there while it runs, and renames that
// when it stops, also when its page host was killed). The work folder, whatever is in it, is
// what a transfer leaves behind; the note names it.
#pragma once

#include <webkit2/webkit2.h>

#include <cstdint>
#include <string>
#include <vector>

namespace web::detail {

// Counted: an identity body of a declared length. The engine fails one that stops short at the
// transport, and what arrived is counted against the length. Unknown: a chunked body, one
// that ends when the connection closes, or a compressed one: the engine reports one that was
// cut off as ended like a whole one, and nothing on our side can tell them apart.
enum class TBodyEnd { Counted, Unknown };

// The kind of the response's body; why says, in Chinese, what cannot be checked (empty for Counted).
TBodyEnd JudgeBody(WebKitURIResponse* response, std::string* why);

// Whether a body the engine ended without a failure is still short: fewer bytes received than
// the declared length. A declared length of 0 is none, and nothing is short of it.
bool BodyCameShort(uint64_t received, uint64_t declared);

// A hidden work folder beside target (same file system: the last step is one rename), made
// with mode 0700 and a name no one else holds; empty with errno set when it cannot be made.
std::string MakeWorkFolder(const std::string& target);

// Removes the work folder and the files in it (never anything outside it, never a folder
// below it). False when it could not be removed whole.
bool RemoveWorkFolder(const std::string& work);

// The note of one running transfer, kept under the user's cache folder while this process
// lives and the transfer runs. A page host that ends without removing its notes (killed) leaves
// them to TakeInterruptedNotes of the next one.
class TTransferNote {
 public:
  TTransferNote(const std::string& work, const std::string& target);
  ~TTransferNote();  // the transfer ended: the note goes
  TTransferNote(const TTransferNote&) = delete;
  TTransferNote& operator=(const TTransferNote&) = delete;

 private:
  std::string m_Path;  // empty when it could not be written
};

// The notes of processes that are gone (their lock is free): each one's work folder removed,
// the note with it; returns the targets. The notes of living processes are left alone.
std::vector<std::string> TakeInterruptedNotes();

}  // namespace web::detail
