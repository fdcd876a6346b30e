// The size and SHA-256 digest that mimedump --json shows of an attachment, from one pass
// over its bytes as they are decoded.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <thread>

#include "parse/AttachmentData.h"

namespace mimedump {

struct AttachmentDigest {
    std::size_t size = 0;
    std::string sha256;  // 64 lower-case hexadecimal digits
};

// Bytes of a large attachment are hashed on a second thread while the next piece is decoded.
AttachmentDigest DigestAttachment(const mimedocs::AttachmentData& data);

// Loads libcrypto on a thread of its own while a message of `messageBytes` is loaded and
// parsed, when it is large enough to hold an attachment whose digest is taken on a thread:
// that digest would otherwise wait a millisecond for the library. Joined when this goes. A
// library that does not load fails the first digest, as it would without this.
class DigestLibraryAhead {
public:
    explicit DigestLibraryAhead(std::uint64_t messageBytes);
    ~DigestLibraryAhead();
    DigestLibraryAhead(const DigestLibraryAhead&) = delete;
    DigestLibraryAhead& operator=(const DigestLibraryAhead&) = delete;

private:
    std::thread loading_;
};

}  // namespace mimedump
