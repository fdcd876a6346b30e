// The size and SHA-256 digest that mimedump --json shows of an attachment, from one pass
// over its bytes as they are decoded.
#pragma once

#include <cstddef>
#include <string>

#include "parse/AttachmentData.h"

namespace mimedump {

struct AttachmentDigest {
    std::size_t size = 0;
    std::string sha256;  // 64 lower-case hexadecimal digits
};

// Bytes of a large attachment are hashed on a second thread while the next piece is decoded.
AttachmentDigest DigestAttachment(const mimedocs::AttachmentData& data);

}  // namespace mimedump
