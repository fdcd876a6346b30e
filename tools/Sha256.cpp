#include "Sha256.h"

#include <stdexcept>

// The low-level SHA-256 calls are deprecated in OpenSSL 3 in favour of EVP, whose first
// fetch loads the default provider's whole algorithm table: a quarter of the instructions of
// a run on a small message. They run the same assembly block function.
#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/sha.h>

namespace mimedump {

namespace {

[[noreturn]] void Failed() { throw std::runtime_error("libcrypto: SHA-256 failed"); }

std::string Hex(const unsigned char* digest, unsigned int size)
{
    static constexpr char kHex[] = "0123456789abcdef";
    // Written in place: appending a digit at a time checked the room for each.
    std::string hex(2 * std::size_t{size}, '\0');
    for (unsigned int i = 0; i < size; ++i) {
        hex[2 * i] = kHex[digest[i] >> 4];
        hex[2 * i + 1] = kHex[digest[i] & 0xF];
    }
    return hex;
}

}  // namespace

struct Sha256::Context {
    SHA256_CTX sha;
};

Sha256::Sha256() : context_(std::make_unique<Context>())
{
    if (SHA256_Init(&context_->sha) != 1)
        Failed();
}

Sha256::~Sha256() = default;

void Sha256::Update(std::string_view bytes)
{
    if (!bytes.empty() && SHA256_Update(&context_->sha, bytes.data(), bytes.size()) != 1)
        Failed();
}

std::string Sha256::FinishHex()
{
    unsigned char digest[SHA256_DIGEST_LENGTH];
    if (SHA256_Final(digest, &context_->sha) != 1)
        Failed();
    return Hex(digest, SHA256_DIGEST_LENGTH);
}

std::string Sha256Hex(std::string_view bytes)
{
    Sha256 digest;
    digest.Update(bytes);
    return digest.FinishHex();
}

}  // namespace mimedump
