#include "Sha256.h"

#include <stdexcept>

#include <openssl/evp.h>

namespace mimedump {

std::string Sha256Hex(std::string_view bytes)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    // A valid pointer even for no bytes: libcrypto is not given a null one to read from.
    const char* const data = bytes.empty() ? "" : bytes.data();
    if (EVP_Digest(data, bytes.size(), digest, &size, EVP_sha256(), nullptr) != 1)
        throw std::runtime_error("libcrypto: SHA-256 failed");
    static constexpr char kHex[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(2 * size);
    for (unsigned int i = 0; i < size; ++i) {
        hex += kHex[digest[i] >> 4];
        hex += kHex[digest[i] & 0xF];
    }
    return hex;
}

}  // namespace mimedump
