// Arbitrary bytes as the text of a From, To or Subject field, through the RFC 2047 word
// decoder, and through the UTF-7 decoder on its own. Neither may fail on any input.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "FuzzCheck.h"
#include "decoders/HeaderWords.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::string decoded = mimedocs::DecodeHeaderWords(text);
    fuzzcheck::Touch(decoded);
    if (text.find("=?") == std::string_view::npos)
        fuzzcheck::Check(decoded == text, "a text without \"=?\" did not come back unchanged");
    fuzzcheck::Touch(mimedocs::DecodeUTF7(text));
    return 0;
}
