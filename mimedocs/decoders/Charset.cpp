/*
 * Turns text in a message's declared charset into UTF-8, first checking whether its bytes can stay
 * as they are and only otherwise converting by the charset's kind.
 */
#include "decoders/Charset.h"

#include "decoders/IcuStream.h"

namespace mimedocs {

bool KeepsBytes(const Charset& charset, const TextShape& shape)
{
    if (KeepsAllText(charset))
        return true;
    // ASCII bytes alone are not enough: ISO-2022-JP and UTF-7 spell other characters with them.
    if (shape.ascii && charset.asciiCompatible)
        return true;
    // The bytes C3 A9 under this label stay "é" instead of becoming "Ã©".
    return charset.windows1252 && shape.utf8 && !shape.ascii;
}

void DecodeCharsetAppend(std::string_view bytes, const Charset& charset, std::string& out)
{
    switch (charset.kind) {
    case Charset::Kind::Unknown:
    case Charset::Kind::Utf8:
        out.append(bytes);
        break;
    case Charset::Kind::SingleByte:
        // The table is set for every SingleByte charset that ResolveCharset gives.
        DecodeTableAppend(bytes, *charset.table, out);
        break;
    case Charset::Kind::Utf16:
        DecodeUtf16Append(bytes, charset.icuName, out);
        break;
    case Charset::Kind::Utf7:
    case Charset::Kind::MultiByte:
        DecodeIcuAppend(bytes, charset.icuName, out);
        break;
    }
}

std::string DecodeCharset(std::string_view bytes, const Charset& charset)
{
    // Testing the charset first spares the ShapeOf call when the content cannot matter.
    if (KeepsAllText(charset) || KeepsBytes(charset, ShapeOf(bytes)))
        return std::string(bytes);
    std::string out;
    DecodeCharsetAppend(bytes, charset, out);
    return out;
}

std::string DecodeCharset(std::string_view bytes, std::string_view label)
{
    return DecodeCharset(bytes, ResolveCharset(label));
}

}  // namespace mimedocs
