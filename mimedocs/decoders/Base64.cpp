#include "decoders/Base64.h"
// STUB: to be written.
namespace mimedocs {
void DecodeBase64Step(std::string_view, std::string&, Base64State&) {}
std::string DecodeBase64(std::string_view text) { std::string out; Base64State st; DecodeBase64Step(text, out, st); return out; }
}
