#include "decoders/UUEncode.h"
// STUB: to be written.
namespace mimedocs {
void DecodeUULineTo(std::string_view, std::string&) {}
std::string DecodeUULine(std::string_view line) { std::string out; DecodeUULineTo(line, out); return out; }
}
