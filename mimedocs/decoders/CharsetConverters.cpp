#include "decoders/CharsetConverters.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <map>
#include <mutex>
#include <span>
#include <string>

#include "classlib/Icu.h"
#include "decoders/CharsetLabels.h"

namespace mimedocs {

namespace {

// How each WHATWG encoding is converted here: through the ICU converter of that name, as a
// table of 256 bytes where `singleByte` says so. All of them but ISO-2022-JP and UTF-16 keep
// ASCII bytes as ASCII.
struct Encoding {
    std::string_view name;
    const char* icuName;
    bool singleByte;
    bool asciiCompatible;
};

constexpr Encoding kEncodings[] = {
    {"ibm866", "ibm-866", true, true},
    {"iso-8859-2", "iso-8859-2", true, true},
    {"iso-8859-3", "iso-8859-3", true, true},
    {"iso-8859-4", "iso-8859-4", true, true},
    {"iso-8859-5", "iso-8859-5", true, true},
    {"iso-8859-6", "iso-8859-6", true, true},
    {"iso-8859-7", "iso-8859-7", true, true},
    {"iso-8859-8", "iso-8859-8", true, true},
    // The logical and the visual order of Hebrew differ in display only, not in bytes.
    {"iso-8859-8-i", "iso-8859-8", true, true},
    {"iso-8859-10", "iso-8859-10", true, true},
    {"iso-8859-13", "iso-8859-13", true, true},
    {"iso-8859-14", "iso-8859-14", true, true},
    {"iso-8859-15", "iso-8859-15", true, true},
    // Built from its published mapping: ICU has no converter for it.
    {"iso-8859-16", nullptr, true, true},
    {"koi8-r", "koi8-r", true, true},
    {"koi8-u", "koi8-u", true, true},
    {"macintosh", "macintosh", true, true},
    {"windows-874", "windows-874", true, true},
    {"windows-1250", "windows-1250", true, true},
    {"windows-1251", "windows-1251", true, true},
    // Built in too: most mail that names a charset is read through it.
    {"windows-1252", nullptr, true, true},
    {"windows-1253", "windows-1253", true, true},
    {"windows-1254", "windows-1254", true, true},
    {"windows-1255", "windows-1255", true, true},
    {"windows-1256", "windows-1256", true, true},
    {"windows-1257", "windows-1257", true, true},
    {"windows-1258", "windows-1258", true, true},
    {"x-mac-cyrillic", "x-mac-cyrillic", true, true},
    // WHATWG decodes GBK with its gb18030 decoder, Big5 with the HKSCS extensions, Shift_JIS
    // as Windows-31J and EUC-KR as Windows-949 (Unified Hangul Code).
    {"gbk", "gb18030", false, true},
    {"gb18030", "gb18030", false, true},
    {"big5", "big5-hkscs", false, true},
    {"euc-jp", "euc-jp", false, true},
    {"iso-2022-jp", "iso-2022-jp", false, false},
    {"shift_jis", "ibm-943_P15A-2003", false, true},
    {"euc-kr", "windows-949", false, true},
    {"utf-16be", "UTF-16BE", false, false},
    {"utf-16le", "UTF-16LE", false, false},
};

// ICU converters, as the tables and names of the charsets built from them, are made once
// and kept: there are a few hundred at most.
struct CachedCharset {
    Charset charset;
    std::string icuName;
    std::unique_ptr<SingleByteTable> table;
};

struct CharsetCache {
    std::mutex mutex;
    std::map<std::string, std::unique_ptr<CachedCharset>, std::less<>> entries;
};

CharsetCache& Cache()
{
    static CharsetCache cache;
    return cache;
}

constexpr UChar kReplacement = 0xFFFD;

void ReplaceInvalid(const void*, UConverterToUnicodeArgs* args, const char*, int32_t,
                    UConverterCallbackReason reason, UErrorCode* status)
{
    if (reason > UCNV_IRREGULAR)
        return;
    *status = U_ZERO_ERROR;
    IcuCommonLibrary().ucnvCbToUWriteUChars(args, &kReplacement, 1, 0, status);
}

void SetEntry(SingleByteTable& table, int byte, const UChar* units, int32_t count)
{
    char utf8[8];
    int32_t length = 0;
    UErrorCode status = U_ZERO_ERROR;
    IcuCommonLibrary().uStrToUtf8(utf8, sizeof utf8, &length, units, count, &status);
    if (U_FAILURE(status) || length <= 0 || length > 8) {
        SetEntry(table, byte, &kReplacement, 1);
        return;
    }
    std::memcpy(table.utf8[byte].data(), utf8, static_cast<std::size_t>(length));
    table.length[byte] = static_cast<std::uint8_t>(length);
}

// Each byte through the converter on its own; one it cannot convert is U+FFFD.
std::unique_ptr<SingleByteTable> BuildTable(UConverter* converter, bool keepAscii)
{
    const IcuCommon& icu = IcuCommonLibrary();
    auto table = std::make_unique<SingleByteTable>();
    UErrorCode status = U_ZERO_ERROR;
    icu.ucnvSetToUCallBack(converter, icu.toUCallbackStop, nullptr, nullptr, nullptr, &status);
    for (int byte = 0; byte < 256; ++byte) {
        const char in = static_cast<char>(byte);
        UChar units[4];
        status = U_ZERO_ERROR;
        icu.ucnvReset(converter);
        const int32_t count = icu.ucnvToUChars(converter, units, 4, &in, 1, &status);
        if ((keepAscii && byte < 0x80) || U_FAILURE(status) || count <= 0) {
            const UChar self = static_cast<UChar>(byte);
            SetEntry(*table, byte, keepAscii && byte < 0x80 ? &self : &kReplacement, 1);
        } else {
            SetEntry(*table, byte, units, count);
        }
    }
    table->asciiIdentity = true;
    for (int byte = 0; byte < 0x80; ++byte)
        if (table->length[byte] != 1 || table->utf8[byte][0] != static_cast<char>(byte))
            table->asciiIdentity = false;
    return table;
}

// A code point of the Basic Multilingual Plane, not a surrogate, as the UTF-8 of `byte`.
void SetBmpEntry(SingleByteTable& table, int byte, char16_t unit)
{
    auto& text = table.utf8[byte];
    if (unit < 0x80) {
        text[0] = static_cast<char>(unit);
        table.length[byte] = 1;
    } else if (unit < 0x800) {
        text[0] = static_cast<char>(0xC0 | unit >> 6);
        text[1] = static_cast<char>(0x80 | (unit & 0x3F));
        table.length[byte] = 2;
    } else {
        text[0] = static_cast<char>(0xE0 | unit >> 12);
        text[1] = static_cast<char>(0x80 | (unit >> 6 & 0x3F));
        text[2] = static_cast<char>(0x80 | (unit & 0x3F));
        table.length[byte] = 3;
    }
}

// The bytes from `first` on read as `mapped` gives them; the others stand for the code points
// of their own values.
std::unique_ptr<SingleByteTable> PublishedTable(std::span<const char16_t> mapped, int first)
{
    auto table = std::make_unique<SingleByteTable>();
    for (int byte = 0; byte < 256; ++byte) {
        const auto at = static_cast<std::size_t>(byte - first);
        SetBmpEntry(*table, byte,
                    byte >= first && at < mapped.size() ? mapped[at] : static_cast<char16_t>(byte));
    }
    table->asciiIdentity = first >= 0x80;
    return table;
}

// x-user-defined: ASCII, and the bytes 80-FF at U+F780-U+F7FF.
std::unique_ptr<SingleByteTable> UserDefinedTable()
{
    std::array<char16_t, 128> high{};
    for (std::size_t i = 0; i < high.size(); ++i)
        high[i] = static_cast<char16_t>(0xF780 + i);
    return PublishedTable(high, 0x80);
}

// windows-1252, which WHATWG reads us-ascii, iso-8859-1 and their aliases as, so most mail
// that names a charset: the bytes 80-9F as WHATWG's index gives them (the five that
// Microsoft left unassigned as the C1 controls of their values), the others as in Latin-1.
// Built in, as ICU's converter reads it, so that such mail needs no converter of ICU's.
constexpr char16_t kWindows1252C1[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// ISO/IEC 8859-16 (Latin-10, Romanian and other South-Eastern European languages), which
// ICU does not ship: the bytes A0-FF as the Unicode Consortium's published mapping
// (MAPPINGS/ISO8859/8859-16.TXT) gives them; 00-9F stand for themselves.
constexpr char16_t kIso885916High[96] = {
    0x00A0, 0x0104, 0x0105, 0x0141, 0x20AC, 0x201E, 0x0160, 0x00A7, 0x0161, 0x00A9, 0x0218, 0x00AB,
    0x0179, 0x00AD, 0x017A, 0x017B, 0x00B0, 0x00B1, 0x010C, 0x0142, 0x017D, 0x201D, 0x00B6, 0x00B7,
    0x017E, 0x010D, 0x0219, 0x00BB, 0x0152, 0x0153, 0x0178, 0x017C, 0x00C0, 0x00C1, 0x00C2, 0x0102,
    0x00C4, 0x0106, 0x00C6, 0x00C7, 0x00C8, 0x00C9, 0x00CA, 0x00CB, 0x00CC, 0x00CD, 0x00CE, 0x00CF,
    0x0110, 0x0143, 0x00D2, 0x00D3, 0x00D4, 0x0150, 0x00D6, 0x015A, 0x0170, 0x00D9, 0x00DA, 0x00DB,
    0x00DC, 0x0118, 0x021A, 0x00DF, 0x00E0, 0x00E1, 0x00E2, 0x0103, 0x00E4, 0x0107, 0x00E6, 0x00E7,
    0x00E8, 0x00E9, 0x00EA, 0x00EB, 0x00EC, 0x00ED, 0x00EE, 0x00EF, 0x0111, 0x0144, 0x00F2, 0x00F3,
    0x00F4, 0x0151, 0x00F6, 0x015B, 0x0171, 0x00F9, 0x00FA, 0x00FB, 0x00FC, 0x0119, 0x021B, 0x00FF,
};

// The tables of the WHATWG encodings that are built here rather than from ICU; none for
// another key.
std::unique_ptr<SingleByteTable> BuiltInTable(std::string_view key)
{
    if (key == "w:x-user-defined")
        return UserDefinedTable();
    if (key == "w:windows-1252")
        return PublishedTable(kWindows1252C1, 0x80);
    if (key == "w:iso-8859-16")
        return PublishedTable(kIso885916High, 0xA0);
    return nullptr;
}

// The charset of the ICU converter `icuName`, or of a table built in when it is null, made
// once under `key`. `keepAscii` is set for the WHATWG
// single-byte encodings, which all read 00-7F as ASCII (ICU's IBM code pages swap a few
// controls there).
const Charset* CachedIcuCharset(const std::string& key, const char* icuName, bool keepAscii,
                                bool asciiCompatible, bool windows1252)
{
    CharsetCache& cache = Cache();
    std::lock_guard lock(cache.mutex);
    if (const auto it = cache.entries.find(key); it != cache.entries.end())
        return &it->second->charset;

    auto entry = std::make_unique<CachedCharset>();
    if (icuName == nullptr) {
        entry->table = BuiltInTable(key);
        if (entry->table)
            entry->charset.kind = Charset::Kind::SingleByte;
    } else {
        const Converter converter = OpenConverter(icuName);
        if (!converter) {
            entry->charset = Charset{};
        } else {
            const IcuCommon& icu = IcuCommonLibrary();
            UErrorCode status = U_ZERO_ERROR;
            entry->icuName = icu.ucnvGetName(converter.get(), &status);
            const UConverterType type = icu.ucnvGetType(converter.get());
            const bool singleByte =
                icu.ucnvGetMaxCharSize(converter.get()) == 1 &&
                (type == UCNV_SBCS || type == UCNV_LATIN_1 || type == UCNV_US_ASCII);
            if (entry->icuName == "UTF-8") {
                entry->charset.kind = Charset::Kind::Utf8;
                asciiCompatible = true;
            } else if (entry->icuName == "UTF-7") {
                entry->charset.kind = Charset::Kind::Utf7;
            } else if (entry->icuName == "UTF-16LE" || entry->icuName == "UTF-16BE") {
                entry->charset.kind = Charset::Kind::Utf16;
            } else if (singleByte) {
                entry->charset.kind = Charset::Kind::SingleByte;
                entry->table = BuildTable(converter.get(), keepAscii);
            } else {
                entry->charset.kind = Charset::Kind::MultiByte;
            }
        }
    }
    Charset& charset = entry->charset;
    if (charset.Known()) {
        charset.table = entry->table.get();
        charset.icuName = entry->icuName.c_str();
        charset.asciiCompatible = entry->table ? entry->table->asciiIdentity : asciiCompatible;
        charset.windows1252 = windows1252;
    }
    return &cache.entries.emplace(key, std::move(entry)).first->second->charset;
}

bool IsIcuLabelCharacter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '_' || c == '.' || c == ':' || c == '+';
}

// A label ICU's alias table knows. Only names made of the characters of charset names go to
// ICU, which reads options after a "," and data paths from other characters.
Charset IcuCharset(std::string_view label)
{
    if (!std::all_of(label.begin(), label.end(), IsIcuLabelCharacter))
        return {};
    const std::string name(label);
    UErrorCode status = U_ZERO_ERROR;
    if (IcuCommonLibrary().ucnvCountAliases(name.c_str(), &status) == 0 || U_FAILURE(status))
        return {};
    const char* canonical = IcuCommonLibrary().ucnvGetAlias(name.c_str(), 0, &status);
    if (U_FAILURE(status) || canonical == nullptr)
        return {};
    return *CachedIcuCharset("i:" + std::string(canonical), canonical, false, false, false);
}

Charset WhatwgCharset(std::string_view encoding, std::string_view label)
{
    if (encoding == "utf-8") {
        Charset utf8;
        utf8.kind = Charset::Kind::Utf8;
        utf8.asciiCompatible = true;
        return utf8;
    }
    // The standard maps these to its replacement decoder, which turns a whole text into one
    // U+FFFD to guard web pages; a mail reader shows the text, so ICU's converters read them.
    if (encoding == "replacement")
        return IcuCharset(label);
    const std::string key = "w:" + std::string(encoding);
    if (encoding == "x-user-defined")
        return *CachedIcuCharset(key, nullptr, true, true, false);
    for (const Encoding& e : kEncodings)
        if (e.name == encoding)
            return *CachedIcuCharset(key, e.icuName, e.singleByte, e.asciiCompatible,
                                     encoding == "windows-1252");
    return {};
}

}  // namespace

void ConverterCloser::operator()(UConverter* converter) const
{
    IcuCommonLibrary().ucnvClose(converter);
}

Converter OpenConverter(const char* name)
{
    UErrorCode status = U_ZERO_ERROR;
    Converter converter(IcuCommonLibrary().ucnvOpen(name, &status));
    if (U_FAILURE(status))
        converter.reset();
    return converter;
}

void SetReplaceInvalid(UConverter* converter)
{
    UErrorCode status = U_ZERO_ERROR;
    IcuCommonLibrary().ucnvSetToUCallBack(converter, ReplaceInvalid, nullptr, nullptr, nullptr,
                                          &status);
}

Charset ResolveCharset(std::string_view label)
{
    const CompactLabel compact(label);
    label = compact.Text();
    if (label.empty())
        return {};
    if (const std::string_view encoding = WhatwgEncoding(label); !encoding.empty())
        return WhatwgCharset(encoding, label);
    return IcuCharset(label);
}

}  // namespace mimedocs
