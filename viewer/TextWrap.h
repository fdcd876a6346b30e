// The text rules of the viewer's text boxes, with no widget in them: grapheme clusters (what a
// reader takes for one character: a letter with its marks, an emoji sequence, a flag, a Hangul
// syllable), the advance of each cluster in a font, and the wrap of a logical line into rows of
// a given width. Only the rows on screen are ever laid out by the text engine, so these rules
// are what makes a body of millions of lines or one line of many megabytes cheap: one linear
// pass over the clusters per change of width, with each distinct cluster measured once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace viewer {

// A cluster longer than this many code units is cut into pieces of it, as the Stream-Safe Text
// Format (Unicode Standard Annex #15) limits a character to 30 marks: no text needs more, and
// a hostile line of one endless cluster would otherwise be measured and laid out whole.
inline constexpr std::size_t kMaxClusterUnits = 64;
// A row holds at most this many code units, whatever their advances: zero-width characters
// alone would otherwise make one row of a whole line.
inline constexpr std::size_t kMaxRowUnits = 4096;

// The end of the extended grapheme cluster (Unicode Standard Annex #29) that starts at `begin`,
// which must be a cluster boundary, in text[0, end); a line feed is a cluster of its own.
std::size_t ClusterEnd(std::u16string_view text, std::size_t begin, std::size_t end);

// How a code unit is shown: a control character as a visible symbol (the Control Pictures block
// for C0 and DEL, the replacement character for C1), anything else as itself. The symbol takes
// the control's one code unit, so offsets into the shown text are those of the text.
inline char16_t DisplayUnit(char16_t c)
{
    if (c >= 0x20 && c < 0x7F)
        return c;
    if (c < 0x20)
        return c == u'\t' ? c : static_cast<char16_t>(0x2400 + c);
    if (c == 0x7F)
        return 0x2421;
    if (c < 0xA0)
        return 0xFFFD;
    return c;
}

inline bool IsWrapSpace(char16_t c) { return c == u' ' || c == u'\t'; }

// The advance of each cluster in one font, measured once per distinct cluster by `measure`
// (which gets the cluster as shown, DisplayUnit applied) and kept.
class ClusterAdvances {
public:
    using Measure = std::function<double(std::u16string_view cluster)>;
    // `tabStop`: a tab advances to the next multiple of it, counted from the row's start.
    ClusterAdvances(Measure measure, double tabStop);

    double TabStop() const { return tabStop_; }
    // The advance of text[begin, end), one cluster, standing at `x` of its row.
    double Of(std::u16string_view text, std::size_t begin, std::size_t end, double x)
    {
        if (end == begin + 1) {
            const char16_t c = text[begin];
            if (c == u'\t')
                return TabAdvance(x);
            const double known = units_[c];
            if (known >= 0)
                return known;
        }
        return Measured(text.substr(begin, end - begin));
    }
    double TabAdvance(double x) const;

private:
    double Measured(std::u16string_view cluster);

    struct Hash {
        using is_transparent = void;
        std::size_t operator()(std::u16string_view s) const;
    };
    struct Equal {
        using is_transparent = void;
        bool operator()(std::u16string_view a, std::u16string_view b) const { return a == b; }
    };

    Measure measure_;
    double tabStop_;
    // Clusters of one code unit by that unit, -1 while unmeasured; longer ones by their text.
    std::vector<double> units_;
    std::unordered_map<std::u16string, double, Hash, Equal> clusters_;
};

// Calls `rowStart(offset)` for the start of every row of the logical line text[begin, end)
// (which holds no line feed) wrapped at `width`, `begin` first; stops early when the call
// returns false. A row ends after its last space when a space falls in it, else before the
// cluster that does not fit (or that would pass kMaxRowUnits); every row holds at least one
// cluster, and a space that does not fit stays at the end of its row rather than starting the
// next one.
template <class RowStart>
bool WrapLine(std::u16string_view text, std::size_t begin, std::size_t end, double width,
              ClusterAdvances& advances, RowStart&& rowStart)
{
    if (!rowStart(begin))
        return false;
    std::size_t row = begin;
    std::size_t breakAfter = 0;  // just after the row's last space, 0 when it has none
    double x = 0;
    std::size_t i = begin;
    while (i < end) {
        // Text that needs no cluster rule: a character below U+0300 followed by another.
        const std::size_t next = text[i] < 0x300 && i + 1 < end && text[i + 1] < 0x300
                                     ? i + 1
                                     : ClusterEnd(text, i, end);
        const bool space = next == i + 1 && IsWrapSpace(text[i]);
        const double advance = advances.Of(text, i, next, x);
        if (i > row && ((x + advance > width && advance > 0) || i - row >= kMaxRowUnits)) {
            std::size_t start = i;
            if (space)
                start = next;
            else if (breakAfter > row)
                start = breakAfter;
            if (start >= end)
                break;
            if (!rowStart(start))
                return false;
            row = i = start;
            breakAfter = 0;
            x = 0;
            continue;
        }
        x += advance;
        i = next;
        if (space)
            breakAfter = i;
    }
    return true;
}

}  // namespace viewer
