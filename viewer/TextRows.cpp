/*
 * Wraps a text into rows at a width and answers where rows, logical lines and grapheme clusters
 * begin. Layout walks the text once and stores one start offset per row; the queries find a row by
 * binary search in those starts and read the text beside them to tell a line feed from a wrap.
 * Replaced wraps just the edited lines again and shifts the later starts. The text is a view owned
 * by the caller, so a changed text has to be handed over before the next query.
 */
#include "TextRows.h"

#include <algorithm>

#include <unicode/uchar.h>

namespace viewer {

void RowStarts::Reset(std::size_t textSize, std::size_t rows)
{
    // Fresh vectors: the last text's rows may have run to millions.
    starts_ = {};
    wideStarts_ = {};
    // A start can equal the text size, as after a final line feed, and UINT32_MAX itself still
    // fits the narrow vector.
    wide_ = textSize > UINT32_MAX;
    if (wide_)
        wideStarts_.reserve(rows);
    else
        starts_.reserve(rows);
}

std::size_t RowStarts::UpperBound(std::size_t position, std::size_t from) const
{
    return Visit([&](const auto& starts) {
        return static_cast<std::size_t>(
            std::upper_bound(starts.begin() + static_cast<std::ptrdiff_t>(from), starts.end(),
                             position) -
            starts.begin());
    });
}

std::size_t RowStarts::LowerBound(std::size_t position) const
{
    return Visit([&](const auto& starts) {
        return static_cast<std::size_t>(std::lower_bound(starts.begin(), starts.end(), position) -
                                        starts.begin());
    });
}

namespace {

template <class Starts>
void ReplaceRows(Starts& starts, std::size_t first, std::size_t last,
                 const std::vector<std::size_t>& fresh, std::ptrdiff_t delta)
{
    using Start = typename Starts::value_type;
    // Both erase and insert can invalidate older iterators, so each step goes on from the one just
    // returned. With starts 0, 3, 6, row 1 replaced by a fresh 3 and a delta of 1, the result is
    // 0, 3, 7.
    const auto at = starts.erase(starts.begin() + static_cast<std::ptrdiff_t>(first),
                                 starts.begin() + static_cast<std::ptrdiff_t>(last));
    const auto inserted = starts.insert(at, fresh.size(), Start{});
    std::transform(fresh.begin(), fresh.end(), inserted,
                   [](std::size_t start) { return static_cast<Start>(start); });
    for (auto it = inserted + static_cast<std::ptrdiff_t>(fresh.size()); it != starts.end(); ++it)
        *it = static_cast<Start>(static_cast<std::ptrdiff_t>(*it) + delta);
}

}  // namespace

void RowStarts::Replace(std::size_t first, std::size_t last, const std::vector<std::size_t>& fresh,
                        std::ptrdiff_t delta, std::size_t textSize)
{
    // Widening comes first, as the fresh and shifted starts may not fit 32 bits. The starts then
    // stay wide until Reset, even if the text shrinks.
    if (!wide_ && textSize > UINT32_MAX) {
        wideStarts_.assign(starts_.begin(), starts_.end());
        starts_ = {};
        wide_ = true;
    }
    if (wide_)
        ReplaceRows(wideStarts_, first, last, fresh, delta);
    else
        ReplaceRows(starts_, first, last, fresh, delta);
}

TextRows::TextRows(ClusterAdvances::Measure measure, double tabStop)
    : advances_(std::move(measure), tabStop)
{
    // One row at 0 stands in until the first Layout, so RowOf has a row to find.
    rows_.push_back(0);
}

void TextRows::SetText(std::u16string_view text)
{
    text_ = text;
    laidOut_ = false;
    directionLine_ = static_cast<std::size_t>(-1);
    lineLastRow_ = static_cast<std::size_t>(-1);
}

void TextRows::SetFont(ClusterAdvances::Measure measure, double tabStop)
{
    advances_ = ClusterAdvances(std::move(measure), tabStop);
    laidOut_ = false;
}

template <class OnRow>
void TextRows::WrapLines(std::u16string_view text, std::size_t from, std::size_t to, double width,
                         OnRow&& rowStart)
{
    std::size_t start = from;
    for (;;) {
        // With no line feed left, find gives npos and the minimum turns it into `to`. For "a\n"
        // the spans are [0, 1) and then the empty [2, 2), the line after the final feed.
        const std::size_t end = std::min(text.find(u'\n', start), to);
        if (!WrapLine(text, start, end, width, advances_, rowStart) || end >= to)
            return;
        start = end + 1;
    }
}

void TextRows::Layout(double width)
{
    width_ = width;
    rows_.Reset(text_.size(),
                static_cast<std::size_t>(std::count(text_.begin(), text_.end(), u'\n')) + 1);
    WrapLines(text_, 0, text_.size(), width, [this](std::size_t at) {
        rows_.push_back(at);
        return true;
    });
    laidOut_ = true;
    directionLine_ = static_cast<std::size_t>(-1);
    lineLastRow_ = static_cast<std::size_t>(-1);
}

std::size_t TextRows::CountRows(double width, std::size_t limit)
{
    std::size_t rows = 0;
    // Returning false at `limit` ends the walk, so a huge text is not wrapped whole just to learn
    // that it overflows a box. The stored rows stay untouched.
    WrapLines(text_, 0, text_.size(), width, [&](std::size_t) { return ++rows < limit; });
    return std::min(rows, limit);
}

void TextRows::Replaced(std::u16string_view newText, std::size_t from, std::size_t oldEnd,
                        std::size_t newEnd)
{
    text_ = newText;
    directionLine_ = static_cast<std::size_t>(-1);
    lineLastRow_ = static_cast<std::size_t>(-1);
    if (!laidOut_)
        return;
    const auto delta = static_cast<std::ptrdiff_t>(newEnd) - static_cast<std::ptrdiff_t>(oldEnd);
    // An edit can move any wrap in its line, so the span grows to whole logical lines of the new
    // text. Its end less `delta` is the same line's end in the old text, which the stored starts
    // still describe.
    std::size_t spanStart = 0;
    if (from > 0) {
        const std::size_t lineFeed = newText.rfind(u'\n', from - 1);
        spanStart = lineFeed == std::u16string_view::npos ? 0 : lineFeed + 1;
    }
    const std::size_t spanEnd = std::min(newText.find(u'\n', newEnd), newText.size());
    const auto oldSpanEnd = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(spanEnd) - delta);

    // Typing a letter at 5 in "ab\ncd\nef" (starts 0, 3, 6) gives a span of [3, 6) and an old end
    // of 5. LowerBound(3) is 1 and UpperBound(5) is 2, so row 1 is made again and the start 6
    // becomes 7.
    const std::size_t first = rows_.LowerBound(spanStart);
    const std::size_t last = rows_.UpperBound(oldSpanEnd, first);
    std::vector<std::size_t> fresh;
    WrapLines(newText, spanStart, spanEnd, width_, [&](std::size_t at) {
        fresh.push_back(at);
        return true;
    });
    rows_.Replace(first, last, fresh, delta, newText.size());
}

std::size_t TextRows::RowEnd(std::size_t row) const
{
    if (row + 1 < rows_.size()) {
        const std::size_t start = rows_[row + 1];
        return text_[start - 1] == u'\n' ? start - 1 : start;
    }
    return text_.size();
}

bool TextRows::EndsLine(std::size_t row) const
{
    return row + 1 >= rows_.size() || text_[rows_[row + 1] - 1] == u'\n';
}

std::size_t TextRows::RowOf(std::size_t position) const
{
    // With starts 0, 3, 6, position 2 gives row 0 and position 3 gives row 1.
    const std::size_t after = rows_.UpperBound(position);
    return after == 0 ? 0 : after - 1;
}

std::size_t TextRows::LineStart(std::size_t row) const
{
    // The rows on screen are near one another: a line of many rows is walked back once.
    const bool known = lineLastRow_ != static_cast<std::size_t>(-1);
    if (known && row >= lineFirstRow_ && row <= lineLastRow_)
        return rows_[lineFirstRow_];
    std::size_t first = row;
    while (first > 0 && text_[rows_[first] - 1] != u'\n') {
        // The walk has reached the known range without crossing a line feed, so the rest of the
        // way is skipped. With rows 10 to 50 known, asking for row 52 steps to 51, then jumps to
        // 10, and the range becomes 10 to 52.
        if (known && first - 1 == lineLastRow_) {
            first = lineFirstRow_;
            break;
        }
        --first;
    }
    lineFirstRow_ = first;
    lineLastRow_ = row;
    return rows_[first];
}

bool TextRows::RightToLeft(std::size_t row)
{
    const std::size_t start = LineStart(row);
    if (start == directionLine_)
        return directionRtl_;
    bool rtl = false;
    for (std::size_t i = start; i < text_.size() && text_[i] != u'\n';) {
        char32_t c = text_[i++];
        // A surrogate pair is joined into one code point, so D802 DC00 is looked up as U+10800. An
        // unpaired surrogate is looked up as it is.
        if (c >= 0xD800 && c < 0xDC00 && i < text_.size() && text_[i] >= 0xDC00 &&
            text_[i] < 0xE000)
            c = 0x10000 + ((c - 0xD800) << 10) + (text_[i++] - 0xDC00);
        const auto direction = u_charDirection(static_cast<UChar32>(c));
        if (direction == U_LEFT_TO_RIGHT)
            break;
        if (direction == U_RIGHT_TO_LEFT || direction == U_RIGHT_TO_LEFT_ARABIC) {
            rtl = true;
            break;
        }
    }
    directionLine_ = start;
    directionRtl_ = rtl;
    return rtl;
}

std::size_t TextRows::NextCluster(std::size_t position) const
{
    return ClusterEnd(text_, position, text_.size());
}

std::size_t TextRows::PreviousCluster(std::size_t position) const
{
    if (position == 0)
        return 0;
    // Rows and lines start at boundaries: walk from the start of the one before the position.
    std::size_t at = 0;
    if (laidOut_) {
        at = rows_[RowOf(position - 1)];
    } else if (const std::size_t lineFeed = text_.rfind(u'\n', position - 1);
               lineFeed != std::u16string_view::npos) {
        at = lineFeed == position - 1 ? lineFeed : lineFeed + 1;
    }
    // `at` trails `next` by one cluster: with boundaries at 0, 1 and 3 and a position of 3, the
    // loop stops at next = 3 with at = 1.
    for (std::size_t next = at; next < position; next = ClusterEnd(text_, next, text_.size()))
        at = next;
    return at;
}

}  // namespace viewer
