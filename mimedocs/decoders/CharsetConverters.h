// What a charset label names, and ICU's converters behind it: the WHATWG label table first
// (CharsetLabels), else ICU's alias table. Converters and the single-byte tables built from
// them are made once and kept.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "decoders/SingleByteTable.h"

struct UConverter;  // ICU's, from <unicode/ucnv.h>

namespace mimedocs {

// What a label names. An unknown charset (a label neither list knows, or one whose converter
// this ICU lacks) keeps its text as it is.
struct Charset {
    enum class Kind : std::uint8_t { Unknown, Utf8, Utf7, Utf16, SingleByte, MultiByte };

    Kind kind = Kind::Unknown;
    // A label that WHATWG reads as windows-1252 (us-ascii, iso-8859-1, latin1, cp1252, ...).
    bool windows1252 = false;
    // Bytes 00-7F stand for the ASCII characters, so ASCII text converts to itself.
    bool asciiCompatible = false;
    const SingleByteTable* table = nullptr;  // SingleByte
    const char* icuName = nullptr;           // MultiByte, Utf7 and Utf16: the ICU converter

    bool Known() const { return kind != Kind::Unknown; }
};

// The charset of a label, matched without regard to case and to white space (CompactLabel).
Charset ResolveCharset(std::string_view label);

struct ConverterCloser {
    void operator()(UConverter* converter) const;
};
using Converter = std::unique_ptr<UConverter, ConverterCloser>;

// A new converter of ICU's name `name`, or none when ICU has no such converter.
Converter OpenConverter(const char* name);

// Makes invalid and unassigned input become one U+FFFD, whatever substitute the converter has.
void SetReplaceInvalid(UConverter* converter);

}  // namespace mimedocs
