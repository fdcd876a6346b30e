// Deterministic inputs for the benchmarks: the tests' generators and encoders, and whole
// encoded bodies written straight into a message text.
#pragma once

#include <string>
#include <string_view>

#include "Encoders.h"

namespace bench {

using testsupport::Base64Lines;
using testsupport::QuotedPrintableLines;
using testsupport::RandomBytes;
using testsupport::RandomText;
using testsupport::UULines;

// The base64 lines of `data` (76 characters) appended to `out`, each followed by CR LF,
// without a string per line.
inline void AppendBase64Body(std::string& out, std::string_view data)
{
    out.reserve(out.size() + data.size() / 57 * 78 + 80);
    for (std::size_t i = 0; i < data.size(); i += 57) {
        testsupport::AppendBase64(out, data.substr(i, 57));
        out.append("\r\n");
    }
}

}  // namespace bench
