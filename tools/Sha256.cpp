#include "Sha256.h"

#include <stdexcept>

#include <openssl/crypto.h>
#include <openssl/evp.h>

namespace mimedump {

namespace {

// The digest, fetched once. libcrypto is set up without reading its configuration file
// (openssl.cnf), which names nothing a digest uses and took a millisecond of every run.
const EVP_MD* Sha256Digest()
{
    static const EVP_MD* const md = [] {
        OPENSSL_init_crypto(OPENSSL_INIT_NO_LOAD_CONFIG, nullptr);
        return EVP_MD_fetch(nullptr, "SHA256", nullptr);
    }();
    if (md == nullptr)
        throw std::runtime_error("libcrypto: no SHA-256");
    return md;
}

[[noreturn]] void Failed() { throw std::runtime_error("libcrypto: SHA-256 failed"); }

std::string Hex(const unsigned char* digest, unsigned int size)
{
    static constexpr char kHex[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(2 * size);
    for (unsigned int i = 0; i < size; ++i) {
        hex += kHex[digest[i] >> 4];
        hex += kHex[digest[i] & 0xF];
    }
    return hex;
}

}  // namespace

struct Sha256::Context {
    EVP_MD_CTX* md = EVP_MD_CTX_new();
    ~Context() { EVP_MD_CTX_free(md); }
};

Sha256::Sha256() : context_(std::make_unique<Context>())
{
    if (context_->md == nullptr || EVP_DigestInit_ex(context_->md, Sha256Digest(), nullptr) != 1)
        Failed();
}

Sha256::~Sha256() = default;

void Sha256::Update(std::string_view bytes)
{
    if (!bytes.empty() && EVP_DigestUpdate(context_->md, bytes.data(), bytes.size()) != 1)
        Failed();
}

std::string Sha256::FinishHex()
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    if (EVP_DigestFinal_ex(context_->md, digest, &size) != 1)
        Failed();
    return Hex(digest, size);
}

std::string Sha256Hex(std::string_view bytes)
{
    Sha256 digest;
    digest.Update(bytes);
    return digest.FinishHex();
}

}  // namespace mimedump
