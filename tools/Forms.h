// mimedump's two ways of showing a message: the text form and the JSON object.
#pragma once

#include <string>
#include <string_view>

#include <unistd.h>

#include "MimeDocs.h"

namespace mimedump {

// Output written in large blocks to a descriptor (standard output), or kept whole when
// there is none (kKept); a failed write raises EWriteError.
class Output {
public:
    static constexpr int kKept = -1;

    explicit Output(int fd = STDOUT_FILENO) : fd_(fd) {}

    void Append(std::string_view text)
    {
        buffer_.append(text);
        Written();
    }
    // For writers that fill the buffer themselves; call Written() afterwards.
    std::string& Buffer() { return buffer_; }
    void Written()
    {
        if (buffer_.size() >= kFlushSize)
            Flush();
    }
    void Flush();
    // True once a write has failed: nothing more can be shown.
    bool Broken() const { return broken_; }
    // What was appended since the last write, everything for kKept.
    const std::string& Text() const { return buffer_; }

private:
    static constexpr std::size_t kFlushSize = 1 << 20;
    int fd_;
    std::string buffer_;
    bool broken_ = false;
};

// A single-line field of the text form (a header value, a name, a heading's file name):
// control characters, tab and line ends included, show as their pictures.
void AppendTextField(Output& out, std::string_view text);

// The text form: the header entries, an empty line, the body entries, an empty line, then
// one tab-separated line per attachment (display name, content type, size).
// Interface: see docs/architecture.md, "Names and texts that are part of the interface".
void PrintText(const mimedocs::TMimeDoc& doc, Output& out);

// What names a message of a mailbox: its number (in an mbox) or its file name (in a Maildir).
struct MessageName {
    std::string text;
    bool isNumber = false;
};

// The JSON object on one line. With `file`, it starts with a "file" member that names the
// message's file, and with `message` a "message" member next that names it in its mailbox.
// Interface: see docs/architecture.md, "Names and texts that are part of the interface".
void PrintJson(const mimedocs::TMimeDoc& doc, Output& out, const std::string* file = nullptr,
               const MessageName* message = nullptr);

}  // namespace mimedump
