#include "decoders/QuotedPrintable.h"
// STUB: to be written.
namespace mimedocs {
void DecodeQuotedPrintableLine(std::string_view line, std::string& out) { out.append(line); }
std::string DecodeQuotedPrintable(std::string_view line) { std::string out; DecodeQuotedPrintableLine(line, out); return out; }
}
