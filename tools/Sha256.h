// The digests mimedump reports for attachments, from OpenSSL's libcrypto.
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace mimedump {

// A digest taken over bytes given a piece at a time.
class Sha256 {
public:
    Sha256();
    ~Sha256();
    Sha256(const Sha256&) = delete;
    Sha256& operator=(const Sha256&) = delete;

    void Update(std::string_view bytes);
    // The digest of every byte given, as Sha256Hex gives it; once.
    std::string FinishHex();

private:
    struct Context;
    std::unique_ptr<Context> context_;
};

// Loads libcrypto's digest functions now instead of with the first digest; EFOpenError, here
// and at every digest, when they are missing.
void LoadSha256();

// The SHA-256 digest (FIPS 180-4) of `bytes` as 64 lower-case hexadecimal digits.
std::string Sha256Hex(std::string_view bytes);

}  // namespace mimedump
