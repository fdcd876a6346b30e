// How text is laid out in the viewer's text boxes: a grid of fixed-pitch cells, each logical
// line wrapped into rows of at most a given number of cells, after a space where one falls in
// the row and anywhere in a word longer than the row. Only the rows on screen are ever drawn,
// so this rule is what makes a body of millions of lines or one line of many megabytes cheap:
// one linear pass per change of width, and no per-character layout kept.
#pragma once

#include <cstddef>
#include <string_view>

namespace viewer {

// A tab advances to the next multiple of this many cells, counted from the row's start.
inline constexpr int kTabCells = 8;

// Cells a code point takes: 2 for East Asian wide and fullwidth characters, 0 for combining
// marks and format characters (they go with the character before them), 1 for the rest,
// control characters included (they are shown as a visible symbol).
int CellWidth(char32_t c);

// One character of text as the grid sees it.
struct GridChar {
    char32_t code;
    int units;  // UTF-16 code units it takes: 2 for a surrogate pair, else 1
    int cells;
};

// The character at `p` (before `end`) standing at cell `column` of its row.
inline GridChar ReadGridChar(const char16_t* p, const char16_t* end, int column)
{
    const char16_t c = *p;
    if (c >= 0x20 && c < 0x300)
        return {c, 1, 1};
    if (c == u'\t')
        return {c, 1, kTabCells - column % kTabCells};
    if (c >= 0xD800 && c < 0xDC00 && p + 1 < end && p[1] >= 0xDC00 && p[1] < 0xE000) {
        const char32_t code = 0x10000 + ((char32_t(c) - 0xD800) << 10) + (char32_t(p[1]) - 0xDC00);
        return {code, 2, CellWidth(code)};
    }
    return {c, 1, CellWidth(c)};
}

inline bool IsWrapSpace(char32_t c) { return c == u' ' || c == u'\t'; }

// Calls `rowStart(offset)` for the start of every row of the logical line text[begin, end)
// (which holds no line feed) wrapped at `columns` cells, `begin` first; stops early when the
// call returns false. Every row holds at least one character; a space that does not fit
// stays at the end of its row rather than starting the next one.
template <class RowStart>
bool WrapLine(std::u16string_view text, std::size_t begin, std::size_t end, int columns,
              RowStart&& rowStart)
{
    if (!rowStart(begin))
        return false;
    const char16_t* const base = text.data();
    const char16_t* const stop = base + end;
    std::size_t row = begin;
    std::size_t breakAfter = 0;  // just after the row's last space, 0 when it has none
    int cells = 0;
    std::size_t i = begin;
    while (i < end) {
        const GridChar g = ReadGridChar(base + i, stop, cells);
        if (cells + g.cells > columns && i > row && g.cells > 0) {
            std::size_t next = i;
            if (IsWrapSpace(g.code))
                next = i + g.units;
            else if (breakAfter > row)
                next = breakAfter;
            if (next >= end)
                break;
            if (!rowStart(next))
                return false;
            row = i = next;
            breakAfter = 0;
            cells = 0;
            continue;
        }
        cells += g.cells;
        i += g.units;
        if (IsWrapSpace(g.code))
            breakAfter = i;
    }
    return true;
}

}  // namespace viewer
