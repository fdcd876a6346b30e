#include "decoders/Charset.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <unicode/ucnv.h>
#include <unicode/ucnv_cb.h>
#include <unicode/ustring.h>

#include "classlib/Ascii.h"
#include "classlib/HugePages.h"

namespace mimedocs {

struct SingleByteTable {
    // The UTF-8 text of each byte (at most two code points), and its length.
    std::array<std::array<char, 8>, 256> utf8{};
    std::array<std::uint8_t, 256> length{};
    bool asciiIdentity = false;
};

namespace {

// The labels of the WHATWG Encoding Standard and the encodings they name, sorted by label.
struct Label {
    std::string_view label;
    std::string_view encoding;
};

constexpr Label kLabels[] = {
    {"866", "ibm866"},
    {"ansi_x3.4-1968", "windows-1252"},
    {"arabic", "iso-8859-6"},
    {"ascii", "windows-1252"},
    {"asmo-708", "iso-8859-6"},
    {"big5", "big5"},
    {"big5-hkscs", "big5"},
    {"chinese", "gbk"},
    {"cn-big5", "big5"},
    {"cp1250", "windows-1250"},
    {"cp1251", "windows-1251"},
    {"cp1252", "windows-1252"},
    {"cp1253", "windows-1253"},
    {"cp1254", "windows-1254"},
    {"cp1255", "windows-1255"},
    {"cp1256", "windows-1256"},
    {"cp1257", "windows-1257"},
    {"cp1258", "windows-1258"},
    {"cp819", "windows-1252"},
    {"cp866", "ibm866"},
    {"csbig5", "big5"},
    {"cseuckr", "euc-kr"},
    {"cseucpkdfmtjapanese", "euc-jp"},
    {"csgb2312", "gbk"},
    {"csibm866", "ibm866"},
    {"csiso2022jp", "iso-2022-jp"},
    {"csiso2022kr", "replacement"},
    {"csiso58gb231280", "gbk"},
    {"csiso88596e", "iso-8859-6"},
    {"csiso88596i", "iso-8859-6"},
    {"csiso88598e", "iso-8859-8"},
    {"csiso88598i", "iso-8859-8-i"},
    {"csisolatin1", "windows-1252"},
    {"csisolatin2", "iso-8859-2"},
    {"csisolatin3", "iso-8859-3"},
    {"csisolatin4", "iso-8859-4"},
    {"csisolatin5", "windows-1254"},
    {"csisolatin6", "iso-8859-10"},
    {"csisolatin9", "iso-8859-15"},
    {"csisolatinarabic", "iso-8859-6"},
    {"csisolatincyrillic", "iso-8859-5"},
    {"csisolatingreek", "iso-8859-7"},
    {"csisolatinhebrew", "iso-8859-8"},
    {"cskoi8r", "koi8-r"},
    {"csksc56011987", "euc-kr"},
    {"csmacintosh", "macintosh"},
    {"csshiftjis", "shift_jis"},
    {"csunicode", "utf-16le"},
    {"cyrillic", "iso-8859-5"},
    {"dos-874", "windows-874"},
    {"ecma-114", "iso-8859-6"},
    {"ecma-118", "iso-8859-7"},
    {"elot_928", "iso-8859-7"},
    {"euc-jp", "euc-jp"},
    {"euc-kr", "euc-kr"},
    {"gb18030", "gb18030"},
    {"gb2312", "gbk"},
    {"gb_2312", "gbk"},
    {"gb_2312-80", "gbk"},
    {"gbk", "gbk"},
    {"greek", "iso-8859-7"},
    {"greek8", "iso-8859-7"},
    {"hebrew", "iso-8859-8"},
    {"hz-gb-2312", "replacement"},
    {"ibm819", "windows-1252"},
    {"ibm866", "ibm866"},
    {"iso-10646-ucs-2", "utf-16le"},
    {"iso-2022-cn", "replacement"},
    {"iso-2022-cn-ext", "replacement"},
    {"iso-2022-jp", "iso-2022-jp"},
    {"iso-2022-kr", "replacement"},
    {"iso-8859-1", "windows-1252"},
    {"iso-8859-10", "iso-8859-10"},
    {"iso-8859-11", "windows-874"},
    {"iso-8859-13", "iso-8859-13"},
    {"iso-8859-14", "iso-8859-14"},
    {"iso-8859-15", "iso-8859-15"},
    {"iso-8859-16", "iso-8859-16"},
    {"iso-8859-2", "iso-8859-2"},
    {"iso-8859-3", "iso-8859-3"},
    {"iso-8859-4", "iso-8859-4"},
    {"iso-8859-5", "iso-8859-5"},
    {"iso-8859-6", "iso-8859-6"},
    {"iso-8859-6-e", "iso-8859-6"},
    {"iso-8859-6-i", "iso-8859-6"},
    {"iso-8859-7", "iso-8859-7"},
    {"iso-8859-8", "iso-8859-8"},
    {"iso-8859-8-e", "iso-8859-8"},
    {"iso-8859-8-i", "iso-8859-8-i"},
    {"iso-8859-9", "windows-1254"},
    {"iso-ir-100", "windows-1252"},
    {"iso-ir-101", "iso-8859-2"},
    {"iso-ir-109", "iso-8859-3"},
    {"iso-ir-110", "iso-8859-4"},
    {"iso-ir-126", "iso-8859-7"},
    {"iso-ir-127", "iso-8859-6"},
    {"iso-ir-138", "iso-8859-8"},
    {"iso-ir-144", "iso-8859-5"},
    {"iso-ir-148", "windows-1254"},
    {"iso-ir-149", "euc-kr"},
    {"iso-ir-157", "iso-8859-10"},
    {"iso-ir-58", "gbk"},
    {"iso8859-1", "windows-1252"},
    {"iso8859-10", "iso-8859-10"},
    {"iso8859-11", "windows-874"},
    {"iso8859-13", "iso-8859-13"},
    {"iso8859-14", "iso-8859-14"},
    {"iso8859-15", "iso-8859-15"},
    {"iso8859-2", "iso-8859-2"},
    {"iso8859-3", "iso-8859-3"},
    {"iso8859-4", "iso-8859-4"},
    {"iso8859-5", "iso-8859-5"},
    {"iso8859-6", "iso-8859-6"},
    {"iso8859-7", "iso-8859-7"},
    {"iso8859-8", "iso-8859-8"},
    {"iso8859-9", "windows-1254"},
    {"iso88591", "windows-1252"},
    {"iso885910", "iso-8859-10"},
    {"iso885911", "windows-874"},
    {"iso885913", "iso-8859-13"},
    {"iso885914", "iso-8859-14"},
    {"iso885915", "iso-8859-15"},
    {"iso88592", "iso-8859-2"},
    {"iso88593", "iso-8859-3"},
    {"iso88594", "iso-8859-4"},
    {"iso88595", "iso-8859-5"},
    {"iso88596", "iso-8859-6"},
    {"iso88597", "iso-8859-7"},
    {"iso88598", "iso-8859-8"},
    {"iso88599", "windows-1254"},
    {"iso_8859-1", "windows-1252"},
    {"iso_8859-15", "iso-8859-15"},
    {"iso_8859-1:1987", "windows-1252"},
    {"iso_8859-2", "iso-8859-2"},
    {"iso_8859-2:1987", "iso-8859-2"},
    {"iso_8859-3", "iso-8859-3"},
    {"iso_8859-3:1988", "iso-8859-3"},
    {"iso_8859-4", "iso-8859-4"},
    {"iso_8859-4:1988", "iso-8859-4"},
    {"iso_8859-5", "iso-8859-5"},
    {"iso_8859-5:1988", "iso-8859-5"},
    {"iso_8859-6", "iso-8859-6"},
    {"iso_8859-6:1987", "iso-8859-6"},
    {"iso_8859-7", "iso-8859-7"},
    {"iso_8859-7:1987", "iso-8859-7"},
    {"iso_8859-8", "iso-8859-8"},
    {"iso_8859-8:1988", "iso-8859-8"},
    {"iso_8859-9", "windows-1254"},
    {"iso_8859-9:1989", "windows-1254"},
    {"koi", "koi8-r"},
    {"koi8", "koi8-r"},
    {"koi8-r", "koi8-r"},
    {"koi8-ru", "koi8-u"},
    {"koi8-u", "koi8-u"},
    {"koi8_r", "koi8-r"},
    {"korean", "euc-kr"},
    {"ks_c_5601-1987", "euc-kr"},
    {"ks_c_5601-1989", "euc-kr"},
    {"ksc5601", "euc-kr"},
    {"ksc_5601", "euc-kr"},
    {"l1", "windows-1252"},
    {"l2", "iso-8859-2"},
    {"l3", "iso-8859-3"},
    {"l4", "iso-8859-4"},
    {"l5", "windows-1254"},
    {"l6", "iso-8859-10"},
    {"l9", "iso-8859-15"},
    {"latin1", "windows-1252"},
    {"latin2", "iso-8859-2"},
    {"latin3", "iso-8859-3"},
    {"latin4", "iso-8859-4"},
    {"latin5", "windows-1254"},
    {"latin6", "iso-8859-10"},
    {"logical", "iso-8859-8-i"},
    {"mac", "macintosh"},
    {"macintosh", "macintosh"},
    {"ms932", "shift_jis"},
    {"ms_kanji", "shift_jis"},
    {"shift-jis", "shift_jis"},
    {"shift_jis", "shift_jis"},
    {"sjis", "shift_jis"},
    {"sun_eu_greek", "iso-8859-7"},
    {"tis-620", "windows-874"},
    {"ucs-2", "utf-16le"},
    {"unicode", "utf-16le"},
    {"unicode-1-1-utf-8", "utf-8"},
    {"unicode11utf8", "utf-8"},
    {"unicode20utf8", "utf-8"},
    {"unicodefeff", "utf-16le"},
    {"unicodefffe", "utf-16be"},
    {"us-ascii", "windows-1252"},
    {"utf-16", "utf-16le"},
    {"utf-16be", "utf-16be"},
    {"utf-16le", "utf-16le"},
    {"utf-8", "utf-8"},
    {"utf8", "utf-8"},
    {"visual", "iso-8859-8"},
    {"windows-1250", "windows-1250"},
    {"windows-1251", "windows-1251"},
    {"windows-1252", "windows-1252"},
    {"windows-1253", "windows-1253"},
    {"windows-1254", "windows-1254"},
    {"windows-1255", "windows-1255"},
    {"windows-1256", "windows-1256"},
    {"windows-1257", "windows-1257"},
    {"windows-1258", "windows-1258"},
    {"windows-31j", "shift_jis"},
    {"windows-874", "windows-874"},
    {"windows-949", "euc-kr"},
    {"x-cp1250", "windows-1250"},
    {"x-cp1251", "windows-1251"},
    {"x-cp1252", "windows-1252"},
    {"x-cp1253", "windows-1253"},
    {"x-cp1254", "windows-1254"},
    {"x-cp1255", "windows-1255"},
    {"x-cp1256", "windows-1256"},
    {"x-cp1257", "windows-1257"},
    {"x-cp1258", "windows-1258"},
    {"x-euc-jp", "euc-jp"},
    {"x-gbk", "gbk"},
    {"x-mac-cyrillic", "x-mac-cyrillic"},
    {"x-mac-roman", "macintosh"},
    {"x-mac-ukrainian", "x-mac-cyrillic"},
    {"x-sjis", "shift_jis"},
    {"x-unicode20utf8", "utf-8"},
    {"x-user-defined", "x-user-defined"},
    {"x-x-big5", "big5"},
};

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
    {"iso-8859-16", "iso-8859-16", true, true},
    {"koi8-r", "koi8-r", true, true},
    {"koi8-u", "koi8-u", true, true},
    {"macintosh", "macintosh", true, true},
    {"windows-874", "windows-874", true, true},
    {"windows-1250", "windows-1250", true, true},
    {"windows-1251", "windows-1251", true, true},
    {"windows-1252", "windows-1252", true, true},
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

constexpr std::size_t kMaxLabelLength = 64;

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

struct ConverterCloser {
    void operator()(UConverter* converter) const { ucnv_close(converter); }
};
using Converter = std::unique_ptr<UConverter, ConverterCloser>;

Converter OpenConverter(const char* name)
{
    UErrorCode status = U_ZERO_ERROR;
    Converter converter(ucnv_open(name, &status));
    if (U_FAILURE(status))
        converter.reset();
    return converter;
}

constexpr UChar kReplacement = 0xFFFD;

// Invalid and unassigned input becomes one U+FFFD, whatever substitute the converter has.
void ReplaceInvalid(const void*, UConverterToUnicodeArgs* args, const char*, int32_t,
                    UConverterCallbackReason reason, UErrorCode* status)
{
    if (reason > UCNV_IRREGULAR)
        return;
    *status = U_ZERO_ERROR;
    ucnv_cbToUWriteUChars(args, &kReplacement, 1, 0, status);
}

void SetReplaceInvalid(UConverter* converter)
{
    UErrorCode status = U_ZERO_ERROR;
    ucnv_setToUCallBack(converter, ReplaceInvalid, nullptr, nullptr, nullptr, &status);
}

void SetEntry(SingleByteTable& table, int byte, const UChar* units, int32_t count)
{
    char utf8[8];
    int32_t length = 0;
    UErrorCode status = U_ZERO_ERROR;
    u_strToUTF8(utf8, sizeof utf8, &length, units, count, &status);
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
    auto table = std::make_unique<SingleByteTable>();
    UErrorCode status = U_ZERO_ERROR;
    ucnv_setToUCallBack(converter, UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    for (int byte = 0; byte < 256; ++byte) {
        const char in = static_cast<char>(byte);
        UChar units[4];
        status = U_ZERO_ERROR;
        ucnv_reset(converter);
        const int32_t count = ucnv_toUChars(converter, units, 4, &in, 1, &status);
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

// x-user-defined: ASCII, and the bytes 80-FF at U+F780-U+F7FF.
std::unique_ptr<SingleByteTable> UserDefinedTable()
{
    auto table = std::make_unique<SingleByteTable>();
    for (int byte = 0; byte < 256; ++byte) {
        const UChar unit = static_cast<UChar>(byte < 0x80 ? byte : 0xF780 + byte - 0x80);
        SetEntry(*table, byte, &unit, 1);
    }
    table->asciiIdentity = true;
    return table;
}

// The charset of an ICU converter, made once under `key`. `keepAscii` is set for the WHATWG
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
    if (key == "w:x-user-defined") {
        entry->table = UserDefinedTable();
        entry->charset.kind = Charset::Kind::SingleByte;
    } else {
        const Converter converter = OpenConverter(icuName);
        if (!converter) {
            entry->charset = Charset{};
        } else {
            UErrorCode status = U_ZERO_ERROR;
            entry->icuName = ucnv_getName(converter.get(), &status);
            const UConverterType type = ucnv_getType(converter.get());
            const bool singleByte =
                ucnv_getMaxCharSize(converter.get()) == 1 &&
                (type == UCNV_SBCS || type == UCNV_LATIN_1 || type == UCNV_US_ASCII);
            if (entry->icuName == "UTF-8") {
                entry->charset.kind = Charset::Kind::Utf8;
                asciiCompatible = true;
            } else if (entry->icuName == "UTF-7") {
                entry->charset.kind = Charset::Kind::Utf7;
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
    if (ucnv_countAliases(name.c_str(), &status) == 0 || U_FAILURE(status))
        return {};
    const char* canonical = ucnv_getAlias(name.c_str(), 0, &status);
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

bool IsLabelSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; }

constexpr std::size_t kNotFound = std::string_view::npos;

// The position of the first byte above 7F, or kNotFound.
std::size_t FirstNonAscii(std::string_view text)
{
    const char* const begin = text.data();
    const char* p = begin;
    const char* const end = p + text.size();
#if defined(__SSE2__)
    for (; end - p >= 16; p += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        if (const int mask = _mm_movemask_epi8(v); mask != 0)
            return static_cast<std::size_t>(p - begin) +
                   static_cast<std::size_t>(__builtin_ctz(mask));
    }
#endif
    for (; end - p >= 8; p += 8) {
        std::uint64_t word;
        std::memcpy(&word, p, 8);
        if ((word & 0x8080808080808080ULL) != 0)
            break;
    }
    for (; p != end; ++p)
        if (static_cast<unsigned char>(*p) >= 0x80)
            return static_cast<std::size_t>(p - begin);
    return kNotFound;
}

bool InRange(unsigned char c, unsigned char low, unsigned char high)
{
    return c >= low && c <= high;
}

// The UTF-8 size of `bytes` through the table: one byte for each ASCII byte of an
// ASCII-identity table, counted sixteen at a time.
std::size_t TableDecodedSize(std::string_view bytes, const SingleByteTable& table)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* const end = p + bytes.size();
    std::size_t total = 0;
#if defined(__SSE2__)
    if (table.asciiIdentity) {
        for (; end - p >= 16; p += 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            auto mask = static_cast<unsigned>(_mm_movemask_epi8(v));
            total += 16;
            for (; mask != 0; mask &= mask - 1)
                total += table.length[p[__builtin_ctz(mask)]] - 1u;
        }
    }
#endif
    for (; p != end; ++p)
        total += table.length[*p];
    return total;
}

void DecodeTableAppend(std::string_view bytes, const SingleByteTable& table, std::string& out)
{
    // Sixteen bytes are stored at a time, and each entry as its whole eight bytes, so the
    // buffer has sixteen bytes of slack at its end until it is cut to the text.
    constexpr std::size_t kSlack = 16;
    const std::size_t start = out.size();
    const std::size_t size = start + TableDecodedSize(bytes, table) + kSlack;
    if (size > out.capacity()) {
        out.reserve(size);
        AdviseHugePages(out.data(), out.capacity());
    }
    out.resize(size);
    char* dst = out.data() + start;
    const auto* src = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* const end = src + bytes.size();
#if defined(__SSE2__)
    if (table.asciiIdentity) {
        // ASCII is copied a block at a time up to the next byte above 7F.
        while (end - src >= 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), v);
            const auto mask = static_cast<unsigned>(_mm_movemask_epi8(v));
            if (mask == 0) {
                src += 16;
                dst += 16;
                continue;
            }
            const auto k = static_cast<unsigned>(__builtin_ctz(mask));
            src += k;
            dst += k;
            std::memcpy(dst, table.utf8[*src].data(), 8);
            dst += table.length[*src];
            ++src;
        }
    }
#endif
    for (; src != end; ++src) {
        std::memcpy(dst, table.utf8[*src].data(), 8);
        dst += table.length[*src];
    }
    out.resize(static_cast<std::size_t>(dst - out.data()));
}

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
        ucnv_convertEx(utf8.get(), source.get(), &target, out.data() + out.size(), &src, srcEnd,
                       pivot, &pivotSource, &pivotTarget, pivot + 1024, reset, true, &status);
        reset = false;
        if (status != U_BUFFER_OVERFLOW_ERROR)
            break;
        const std::size_t written = static_cast<std::size_t>(target - out.data());
        out.resize(out.size() * 2);
        target = out.data() + written;
    }
    out.resize(static_cast<std::size_t>(target - out.data()));
}

}  // namespace

Charset ResolveCharset(std::string_view label)
{
    while (!label.empty() && IsLabelSpace(label.front()))
        label.remove_prefix(1);
    while (!label.empty() && IsLabelSpace(label.back()))
        label.remove_suffix(1);
    if (label.empty() || label.size() > kMaxLabelLength)
        return {};
    char lower[kMaxLabelLength];
    for (std::size_t i = 0; i < label.size(); ++i)
        lower[i] = LowerAscii(label[i]);
    const std::string_view key(lower, label.size());
    const auto it =
        std::lower_bound(std::begin(kLabels), std::end(kLabels), key,
                         [](const Label& l, std::string_view k) { return l.label < k; });
    if (it != std::end(kLabels) && it->label == key)
        return WhatwgCharset(it->encoding, label);
    return IcuCharset(label);
}

bool IsAscii(std::string_view text) { return FirstNonAscii(text) == kNotFound; }

bool IsUtf8(std::string_view text)
{
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const auto* const end = p + text.size();
    while (p != end) {
        if (*p < 0x80) {
            const std::size_t high = FirstNonAscii(std::string_view(
                reinterpret_cast<const char*>(p), static_cast<std::size_t>(end - p)));
            if (high == kNotFound)
                return true;
            p += high;
        }
        // RFC 3629's UTF8-tail ranges for the second byte.
        const unsigned char c = *p;
        int tail;
        unsigned char low = 0x80, high = 0xBF;
        if (InRange(c, 0xC2, 0xDF)) {
            tail = 1;
        } else if (InRange(c, 0xE0, 0xEF)) {
            tail = 2;
            if (c == 0xE0)
                low = 0xA0;
            else if (c == 0xED)
                high = 0x9F;
        } else if (InRange(c, 0xF0, 0xF4)) {
            tail = 3;
            if (c == 0xF0)
                low = 0x90;
            else if (c == 0xF4)
                high = 0x8F;
        } else {
            return false;
        }
        if (end - p <= tail || !InRange(p[1], low, high))
            return false;
        for (int i = 2; i <= tail; ++i)
            if (!InRange(p[i], 0x80, 0xBF))
                return false;
        p += tail + 1;
    }
    return true;
}

void TextShape::Add(std::string_view piece)
{
    // Invalid UTF-8 holds a byte above 7F: once it is seen, nothing more is to be learnt.
    if (!utf8)
        return;
    const std::size_t high = FirstNonAscii(piece);
    if (high == kNotFound)
        return;
    ascii = false;
    utf8 = IsUtf8(piece.substr(high));
}

TextShape ShapeOf(std::string_view text)
{
    TextShape shape;
    shape.Add(text);
    return shape;
}

bool KeepsBytes(const Charset& charset, const TextShape& shape)
{
    if (KeepsAllText(charset))
        return true;
    if (shape.ascii && charset.asciiCompatible)
        return true;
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
        DecodeTableAppend(bytes, *charset.table, out);
        break;
    case Charset::Kind::Utf7:
    case Charset::Kind::MultiByte:
        DecodeIcuAppend(bytes, charset.icuName, out);
        break;
    }
}

std::string DecodeCharset(std::string_view bytes, const Charset& charset)
{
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
