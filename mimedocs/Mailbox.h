// Mailboxes: the messages of an mbox file (RFC 4155) and of a Maildir folder, each given as
// the text its own file would hold, so that the component parses it like any message file.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace mimedocs {

// An RFC 4155 From line (without its line end): "From ", a sender without blanks, blanks,
// then a date as asctime writes it ("Thu Dec 24 07:47:51 2026"): weekday, month, day, time
// HH:MM or HH:MM:SS and a four-digit year, with an optional zone (a word or +HHMM) before or
// after the year. "From my point of view, ..." is not one.
bool IsMboxFromLine(std::string_view line);

// A text whose first line is a From line is an mbox.
bool IsMbox(std::string_view text);

// Where a message lies in an mbox's text: from after its From line to before the empty line
// that ends it (the one before the next From line, or a last empty line of the text).
struct MboxSpan {
    std::size_t begin = 0;
    std::size_t end = 0;
};

// Finds the messages of an mbox one after another, in one pass over its text. A message
// starts at a From line at the start of the text, after an empty line, or directly before a
// header field (some writers leave out the empty line); a Content-Length field is not
// trusted. Line ends are LF, CR LF or CR, as the message's lines are split.
class MboxScanner {
public:
    // `text` must be an mbox (IsMbox) and outlive the scanner.
    explicit MboxScanner(std::string_view text) : text_(text) {}

    // The next message; false at the end of the text.
    bool Next(MboxSpan& span);
    // How far the text has been read, for progress and for releasing what lies behind.
    std::size_t Position() const { return position_; }

private:
    std::string_view text_;
    std::size_t position_ = 0;  // the start of the next From line, or the end of the text
};

// Every message of an mbox.
std::vector<MboxSpan> SplitMbox(std::string_view text);

// A message of an mbox as its own file holds it: a line of one or more ">" followed by
// "From " loses one ">" (mboxrd quoting; mboxo files read the same for those lines).
std::string MboxMessageText(std::string_view message);

// A folder holding cur/ and new/ is a Maildir.
bool IsMaildir(const std::string& path);

// The messages of a Maildir: its files in cur/ and new/ by name ("cur/NAME", "new/NAME"),
// sorted by NAME (Maildir names begin with the delivery time), leaving out names that begin
// with "." and what is not a regular file; tmp/ holds messages still being delivered.
// EFOpenError when cur/ or new/ cannot be read.
std::vector<std::string> MaildirMessages(const std::string& path);

}  // namespace mimedocs
