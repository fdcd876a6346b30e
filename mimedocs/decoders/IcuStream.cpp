/*
 * Converts a whole body to UTF-8 at the end of the caller's string, going through UTF-16 in a
 * small pivot buffer. The output room starts as an estimate, doubles each time ICU reports it
 * full, and is finally cut to what was written. UTF-16 text takes the same path once its byte
 * order is settled.
 */
#include "decoders/IcuStream.h"

#include "classlib/Icu.h"
#include "decoders/CharsetConverters.h"

namespace mimedocs {

void DecodeIcuAppend(std::string_view bytes, const char* icuName, std::string& out)
{
    const Converter source = OpenConverter(icuName);
    const Converter utf8 = OpenConverter("UTF-8");
    if (!source || !utf8) {
        out.append(bytes);
        return;
    }
    SetReplaceInvalid(source.get());
    // Two-byte CJK characters take three bytes in UTF-8; the room grows when that is not
    // enough.
    const std::size_t start = out.size();
    out.resize(start + bytes.size() * 2 + 16);
    char* target = out.data() + start;
    const char* src = bytes.data();
    const char* const srcEnd = src + bytes.size();
    UChar pivot[1024];
    UChar* pivotSource = pivot;
    UChar* pivotTarget = pivot;
    bool reset = true;
    for (;;) {
        UErrorCode status = U_ZERO_ERROR;
        IcuCommonLibrary().ucnvConvertEx(utf8.get(), source.get(), &target, out.data() + out.size(),
                                         &src, srcEnd, pivot, &pivotSource, &pivotTarget,
                                         pivot + 1024, reset, true, &status);
        // The pivot may still hold characters not yet written, and another reset would lose them.
        reset = false;
        if (status != U_BUFFER_OVERFLOW_ERROR)
            break;
        // Resizing can move the string's buffer, so the write position is carried over as an
        // offset.
        const std::size_t written = static_cast<std::size_t>(target - out.data());
        out.resize(out.size() * 2);
        target = out.data() + written;
    }
    out.resize(static_cast<std::size_t>(target - out.data()));
}

void DecodeUtf16Append(std::string_view bytes, const char* icuName, std::string& out)
{
    // ICU's fixed-order converters would pass the mark on as U+FEFF.
    if (bytes.starts_with("\xFE\xFF"))
        DecodeIcuAppend(bytes.substr(2), "UTF-16BE", out);
    else if (bytes.starts_with("\xFF\xFE"))
        DecodeIcuAppend(bytes.substr(2), "UTF-16LE", out);
    else
        DecodeIcuAppend(bytes, icuName, out);
}

}  // namespace mimedocs
