#include "decoders/HeaderWords.h"
// STUB: to be written.
namespace mimedocs {
std::string DecodeHeaderWords(std::string_view text) { return std::string(text); }
std::string DecodeUTF7(std::string_view text) { return std::string(text); }
std::string NarrowUTF16(std::string_view) { return {}; }
}
