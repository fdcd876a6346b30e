#include "Sha256.h"

#include <stdexcept>

#include <openssl/crypto.h>
#include <openssl/evp.h>

namespace mimedump {

namespace {

// The digest, fetched once. libcrypto is set up without reading its configuration file
// (openssl.cnf), which names nothing a digest uses and took a millisecond of every run.
const EVP_MD* Sha256()
{
    static const EVP_MD* const md = [] {
        OPENSSL_init_crypto(OPENSSL_INIT_NO_LOAD_CONFIG, nullptr);
        return EVP_MD_fetch(nullptr, "SHA256", nullptr);
    }();
    if (md == nullptr)
        throw std::runtime_error("libcrypto: no SHA-256");
    return md;
}

}  // namespace

std::string Sha256Hex(std::string_view bytes)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    // A valid pointer even for no bytes: libcrypto is not given a null one to read from.
    const char* const data = bytes.empty() ? "" : bytes.data();
    if (EVP_Digest(data, bytes.size(), digest, &size, Sha256(), nullptr) != 1)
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
