// Deterministic inputs for the benchmarks: the tests' generators and encoders, and whole
// encoded bodies written straight into a message text.
#pragma once

#include <iterator>
#include <random>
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

// French prose in UTF-8 (this file is UTF-8), `n` bytes or a little more: words drawn from a list,
// a third of them accented, with sentences and paragraphs, as a quoted-printable body dense with
// escapes has.
inline std::string FrenchText(std::size_t n, unsigned seed)
{
    static constexpr std::string_view kWords[] = {
        "le",   "la",   "et",      "de",       "un",        "une",      "nous",     "vous",
        "elle", "qui",  "que",     "pour",     "avec",      "dans",     "les",      "des",
        "est",  "pas",  "matin",   "courrier", "message",   "montagne", "beaucoup", "trop",
        "café", "été",  "déjà",    "voilà",    "très",      "façade",   "forêt",    "hôtel",
        "cœur", "naïf", "préféré", "résumé",   "téléphone", "château",  "à",
    };
    std::mt19937 gen(seed);
    std::uniform_int_distribution<std::size_t> pick(0, std::size(kWords) - 1);
    std::uniform_int_distribution<int> roll(0, 99);
    std::string text;
    text.reserve(n + 16);
    while (text.size() < n) {
        text.append(kWords[pick(gen)]);
        const int r = roll(gen);
        text.append(r < 3 ? ".\r\n\r\n" : r < 10 ? ". " : r < 14 ? ", " : " ");
    }
    return text;
}

}  // namespace bench
