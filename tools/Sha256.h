// The digests mimedump reports for attachments, from OpenSSL's libcrypto.
#pragma once

#include <string>
#include <string_view>

namespace mimedump {

// The SHA-256 digest (FIPS 180-4) of `bytes` as 64 lower-case hexadecimal digits.
std::string Sha256Hex(std::string_view bytes);

}  // namespace mimedump
