// A file or folder opened for its messages, as both front ends open what they are given: a
// Maildir folder, an mbox file, or else a file of one message, read as it always was. The
// mailbox is only read, never written, and never held whole in memory: an mbox file is mapped
// for its index, whose pages are given back behind it, and each message is read on its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Mailbox.h"
#include "classlib/Files.h"
#include "classlib/StringList.h"

namespace mimedocs {

// One message of a mailbox: where it lies, as the index found it. Small, to be handed to
// another thread.
struct MailboxMessage {
    std::size_t index = 0;  // from 0, in the mailbox's order
    MboxSpan span;          // in an mbox
    std::string file;       // in a Maildir: "cur/NAME" or "new/NAME"
};

class MailboxFile {
public:
    enum class Kind { Message, Mbox, Maildir };

    // Opens `path`; with `standardInput`, the text is read from standard input and `path`
    // names it, and a pipe or a character device is read whole here too. EFOpenError as a
    // message file's load raises it.
    explicit MailboxFile(std::string path, Waiting waiting = Waiting::Unbounded,
                         bool standardInput = false);
    ~MailboxFile();
    MailboxFile(const MailboxFile&) = delete;
    MailboxFile& operator=(const MailboxFile&) = delete;

    Kind GetKind() const { return kind_; }
    bool IsMailbox() const { return kind_ != Kind::Message; }
    const std::string& Path() const { return path_; }

    // Indexes the next message; false once every message is indexed. One linear pass.
    bool IndexNext();
    // How far the index has come and where it ends, for progress: bytes of an mbox or of a
    // message file (as long as it was when opened), files of a Maildir.
    std::uint64_t IndexedAmount() const;
    std::uint64_t TotalAmount() const { return size_; }

    // The messages indexed so far, and message `index` of them.
    std::size_t Count() const { return count_; }
    MailboxMessage Message(std::size_t index) const;
    // What names a message: its number from 1 in an mbox, its file name in a Maildir.
    std::string Label(const MailboxMessage& message) const;
    // Loads a message into `list` as a file of its own would be loaded. Threads may load
    // messages at once, each into its own list, while one thread indexes. A Maildir file that
    // is gone raises EFOpenError with its name.
    void Load(const MailboxMessage& message, StringList& list) const;
    // Loads message files of kMapMinimum bytes or more by mapping them (StringList::MapFromFile),
    // for a reader that only reads each message once: mimedump.
    void MapMessages() { mapMessages_ = true; }

private:
    void OpenMbox(FileDescriptor file);
    void LoadFile(const std::string& file, StringList& list) const;
    // Gives back the pages of the mapping before `to` that the index has read.
    void ReleaseIndexed(std::size_t to);
    void ReadWhole(int fd);
    std::string_view Text() const;

    std::string path_;
    Waiting waiting_;
    Kind kind_ = Kind::Message;
    std::size_t count_ = 0;
    std::uint64_t size_ = 0;
    // An mbox: the file mapped, or the text read from standard input; the messages found in
    // it.
    LargeBytes mapping_;
    FileDescriptor file_;
    const char* mapped_ = nullptr;
    std::size_t released_ = 0;
    TextFile read_;
    bool wasRead_ = false;
    std::optional<MboxScanner> scanner_;
    std::vector<MboxSpan> spans_;
    // A Maildir: its message files.
    std::vector<std::string> files_;
    bool mapMessages_ = false;
};

}  // namespace mimedocs
