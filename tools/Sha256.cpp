#include "Sha256.h"

#include <stdexcept>

// The low-level SHA-256 calls are deprecated in OpenSSL 3 in favour of EVP, whose first
// fetch loads the default provider's whole algorithm table: a quarter of the instructions of
// a run on a small message. They run the same assembly block function.
#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/sha.h>

#include "classlib/LoadedLibrary.h"

namespace mimedump {

namespace {

[[noreturn]] void Failed() { throw std::runtime_error("libcrypto: SHA-256 failed"); }

// The digest's functions from libcrypto, loaded with the first digest, as libxml2 is with the
// first HTML part: a run that makes none (an extraction, the text form) does not pay for
// loading and relocating the library, 0.6 ms of mimedump's start.
struct LibCrypto {
    decltype(&SHA256_Init) init = nullptr;
    decltype(&SHA256_Update) update = nullptr;
    decltype(&SHA256_Final) final = nullptr;
};

constexpr const char* kLibCrypto = "libcrypto.so.3";

const LibCrypto& Library()
{
    return mimedocs::LoadedLibrary<LibCrypto>(kLibCrypto, [](void* handle, LibCrypto& found) {
        return mimedocs::FindFunction(handle, found.init, "SHA256_Init") &&
               mimedocs::FindFunction(handle, found.update, "SHA256_Update") &&
               mimedocs::FindFunction(handle, found.final, "SHA256_Final");
    });
}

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
    if (Library().init(&context_->sha) != 1)
        Failed();
}

Sha256::~Sha256() = default;

void Sha256::Update(std::string_view bytes)
{
    if (!bytes.empty() && Library().update(&context_->sha, bytes.data(), bytes.size()) != 1)
        Failed();
}

std::string Sha256::FinishHex()
{
    unsigned char digest[SHA256_DIGEST_LENGTH];
    if (Library().final(digest, &context_->sha) != 1)
        Failed();
    return Hex(digest, SHA256_DIGEST_LENGTH);
}

void LoadSha256() { Library(); }

std::string Sha256Hex(std::string_view bytes)
{
    Sha256 digest;
    digest.Update(bytes);
    return digest.FinishHex();
}

}  // namespace mimedump
