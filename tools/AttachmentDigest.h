// The size and SHA-256 digest that mimedump --json shows of an attachment, from one pass
// over its bytes as they are decoded.
#pragma once

#include <cstddef>
#include <cstdint>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "MimeDocs.h"
#include "parse/AttachmentData.h"

namespace mimedump {

struct AttachmentDigest {
    std::size_t size = 0;
    std::string sha256;  // 64 lower-case hexadecimal digits
};

// Bytes of a large attachment are hashed on a second thread while the next pieces are decoded.
AttachmentDigest DigestAttachment(const mimedocs::AttachmentData& data);

// Loads libcrypto on a thread of its own while a message of `messageBytes` is loaded and
// parsed, when it is large enough to hold an attachment whose digest is taken on a thread:
// that digest would otherwise wait a millisecond for the library. Joined when this goes. A
// library that does not load fails the first digest, as it would without this.
class DigestLibraryAhead {
public:
    explicit DigestLibraryAhead(std::uint64_t messageBytes);

private:
    std::jthread loading_;
};

// The digests of the document's large attachments, taken one after the other from the moment
// this is made, while the caller writes out what comes before them: hashing a large file is
// the longest part of showing its message. One thread decodes them and another hashes them;
// both are started by the constructor. The document must stay as it is meanwhile; its
// header and body may be read. When this goes, it waits for the digest under way; those
// after it are not taken.
class DigestThread;

class DigestsAhead {
public:
    explicit DigestsAhead(const mimedocs::TMimeDoc& doc);
    ~DigestsAhead();
    DigestsAhead(const DigestsAhead&) = delete;
    DigestsAhead& operator=(const DigestsAhead&) = delete;

    // The digest of attachment `index` (each taken once), raising what taking it raised.
    AttachmentDigest Take(int index);

private:
    const mimedocs::TMimeDoc& doc_;
    std::vector<std::future<AttachmentDigest>> ahead_;  // by index; none for the others
    std::unique_ptr<DigestThread> hasher_;              // hashes what the worker decodes
    std::jthread worker_;  // asked to stop and joined before the futures and the hasher go
};

}  // namespace mimedump
