#include "TextWrap.h"

#include <array>
#include <cmath>

#include <unicode/uchar.h>
#include <unicode/uscript.h>

namespace viewer {

namespace {

// A code point's class for the cluster rules, from ICU's Grapheme_Cluster_Break, with flags
// in the top bits: Extended_Pictographic, a consonant that Indic conjuncts join (rule GB9c, as
// ICU's rules have it), a mark of nonzero combining class.
constexpr std::uint8_t kPictographic = 0x80;
constexpr std::uint8_t kConsonant = 0x40;
constexpr std::uint8_t kCombining = 0x20;
constexpr std::uint8_t kFlags = kPictographic | kConsonant | kCombining;

// The viramas that link consonants into a conjunct, in the scripts GB9c covers.
bool IsLinker(char32_t c)
{
    return c == 0x094D || c == 0x09CD || c == 0x0ACD || c == 0x0B4D || c == 0x0C4D || c == 0x0D4D;
}

std::uint8_t ClassOf(char32_t c)
{
    const auto code = static_cast<UChar32>(c);
    auto cls = static_cast<std::uint8_t>(u_getIntPropertyValue(code, UCHAR_GRAPHEME_CLUSTER_BREAK));
    if (u_hasBinaryProperty(code, UCHAR_EXTENDED_PICTOGRAPHIC))
        cls |= kPictographic;
    if (u_getCombiningClass(code) != 0)
        cls |= kCombining;
    if (u_getIntPropertyValue(code, UCHAR_INDIC_SYLLABIC_CATEGORY) == U_INSC_CONSONANT) {
        UErrorCode status = U_ZERO_ERROR;
        switch (uscript_getScript(code, &status)) {
        case USCRIPT_DEVANAGARI:
        case USCRIPT_BENGALI:
        case USCRIPT_GUJARATI:
        case USCRIPT_ORIYA:
        case USCRIPT_TELUGU:
        case USCRIPT_MALAYALAM:
            cls |= kConsonant;
            break;
        default:
            break;
        }
    }
    return cls;
}

// The classes of the first two planes, where nearly all text and every emoji lies, looked up
// once: the walk then costs a table read per code point.
constexpr char32_t kTabled = 0x20000;

const std::uint8_t* ClassTable()
{
    static const auto table = [] {
        auto t = std::make_unique<std::array<std::uint8_t, kTabled>>();
        for (char32_t c = 0; c < kTabled; ++c)
            (*t)[c] = ClassOf(c);
        return t;
    }();
    return table->data();
}

struct CodePoint {
    std::uint8_t cls;
    int units;
    char32_t code;
};

CodePoint Read(const std::uint8_t* table, std::u16string_view text, std::size_t at, std::size_t end)
{
    const char16_t c = text[at];
    if (c >= 0xD800 && c < 0xDC00 && at + 1 < end && text[at + 1] >= 0xDC00 &&
        text[at + 1] < 0xE000) {
        const char32_t code = 0x10000 + ((char32_t(c) - 0xD800) << 10) + (text[at + 1] - 0xDC00);
        return {code < kTabled ? table[code] : ClassOf(code), 2, code};
    }
    return {table[c], 1, c};
}

// Whether no boundary lies between a code point of class `before` and one of class `after`
// (rules GB6 to GB13), given the cluster so far: `emoji` is 1 after a pictographic character
// with only extenders since, 2 once a zero width joiner follows them; `regional` counts the
// regional indicators that end it; `conjunct` is 2 after a consonant and a linking virama.
bool Joins(int before, int after, bool pictographic, bool consonant, int emoji, int regional,
           int conjunct)
{
    if (consonant && conjunct == 2)
        return true;
    switch (after) {
    case U_GCB_EXTEND:
    case U_GCB_ZWJ:
    case U_GCB_SPACING_MARK:
        return true;
    case U_GCB_CONTROL:
    case U_GCB_CR:
    case U_GCB_LF:
        return false;
    default:
        break;
    }
    switch (before) {
    case U_GCB_PREPEND:
        return true;
    case U_GCB_L:
        return after == U_GCB_L || after == U_GCB_V || after == U_GCB_LV || after == U_GCB_LVT;
    case U_GCB_LV:
    case U_GCB_V:
        return after == U_GCB_V || after == U_GCB_T;
    case U_GCB_LVT:
    case U_GCB_T:
        return after == U_GCB_T;
    case U_GCB_ZWJ:
        return pictographic && emoji == 2;
    case U_GCB_REGIONAL_INDICATOR:
        return after == U_GCB_REGIONAL_INDICATOR && regional % 2 == 1;
    default:
        return false;
    }
}

}  // namespace

std::size_t ClusterEnd(std::u16string_view text, std::size_t begin, std::size_t end)
{
    if (begin >= end)
        return end;
    const std::uint8_t* const table = ClassTable();
    const CodePoint first = Read(table, text, begin, end);
    std::size_t at = begin + static_cast<std::size_t>(first.units);
    int before = first.cls & ~kFlags;
    if (before == U_GCB_CR)
        return at < end && text[at] == u'\n' ? at + 1 : at;
    if (before == U_GCB_CONTROL || before == U_GCB_LF)
        return at;
    int emoji = first.cls & kPictographic ? 1 : 0;
    int regional = before == U_GCB_REGIONAL_INDICATOR ? 1 : 0;
    // 1 after a linking consonant and marks, 2 once a linking virama follows them.
    int conjunct = first.cls & kConsonant ? 1 : 0;
    while (at < end) {
        const CodePoint next = Read(table, text, at, end);
        const int after = next.cls & ~kFlags;
        const bool pictographic = (next.cls & kPictographic) != 0;
        const bool consonant = (next.cls & kConsonant) != 0;
        if (!Joins(before, after, pictographic, consonant, emoji, regional, conjunct) ||
            at - begin + static_cast<std::size_t>(next.units) > kMaxClusterUnits)
            break;
        if (consonant)
            conjunct = 1;
        else if (conjunct > 0 && IsLinker(next.code))
            conjunct = 2;
        else if (!(after == U_GCB_ZWJ || (after == U_GCB_EXTEND && (next.cls & kCombining))))
            conjunct = 0;
        if (pictographic)
            emoji = 1;
        else if (after == U_GCB_ZWJ && emoji == 1)
            emoji = 2;
        else if (after != U_GCB_EXTEND)
            emoji = 0;
        regional = after == U_GCB_REGIONAL_INDICATOR ? regional + 1 : 0;
        before = after;
        at += static_cast<std::size_t>(next.units);
    }
    return at;
}

ClusterAdvances::ClusterAdvances(Measure measure, double tabStop)
    : measure_(std::move(measure)), tabStop_(tabStop > 0 ? tabStop : 1), units_(0x10000, -1.0)
{}

double ClusterAdvances::TabAdvance(double x) const
{
    return (std::floor(x / tabStop_) + 1) * tabStop_ - x;
}

std::size_t ClusterAdvances::Hash::operator()(std::u16string_view s) const
{
    std::size_t h = 0xcbf29ce484222325U;
    for (const char16_t c : s)
        h = (h ^ c) * 0x100000001b3U;
    return h;
}

double ClusterAdvances::Measured(std::u16string_view cluster)
{
    if (const auto found = clusters_.find(cluster); found != clusters_.end())
        return found->second;
    std::u16string shown(cluster);
    for (char16_t& c : shown)
        c = DisplayUnit(c);
    const double advance = measure_(shown);
    if (cluster.size() == 1)
        units_[cluster[0]] = advance;
    else
        clusters_.emplace(cluster, advance);
    return advance;
}

}  // namespace viewer
