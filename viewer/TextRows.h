// The rows of a text box, with no widget in it: a text wrapped at a width, kept as one start
// offset per row, made in one linear pass when the text or the width changes and again only
// for the lines an edit touches. Offsets are UTF-16 code units into the text; every row starts
// at a grapheme cluster boundary, so the clusters of a row can be walked from its start.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "TextWrap.h"

namespace viewer {

// Where rows start: 4 bytes a row while the text is shorter than 4 Gi code units, 8 past it.
class RowStarts {
public:
    // No rows, with room for `rows` of a text of `textSize` code units.
    void Reset(std::size_t textSize, std::size_t rows);
    std::size_t size() const
    {
        return Visit([](const auto& starts) { return starts.size(); });
    }
    std::size_t operator[](std::size_t row) const
    {
        return Visit([row](const auto& starts) { return starts[row]; });
    }
    void push_back(std::size_t start)
    {
        if (wide_)
            wideStarts_.push_back(start);
        else
            starts_.push_back(static_cast<std::uint32_t>(start));
    }
    // The first row from `from` on that starts after `position`; the first that starts at or
    // after it.
    std::size_t UpperBound(std::size_t position, std::size_t from = 0) const;
    std::size_t LowerBound(std::size_t position) const;
    // Rows [first, last) become `fresh`, and the starts after them move by `delta`, in a text
    // now `textSize` code units long.
    void Replace(std::size_t first, std::size_t last, const std::vector<std::size_t>& fresh,
                 std::ptrdiff_t delta, std::size_t textSize);

private:
    // `f` of the one vector in use, as the two differ only in the width of a start.
    template <class F>
    std::size_t Visit(F&& f) const
    {
        return wide_ ? f(wideStarts_) : f(starts_);
    }

    std::vector<std::uint32_t> starts_;
    std::vector<std::size_t> wideStarts_;
    bool wide_ = false;
};

class TextRows {
public:
    // The text laid out in a font measured by `measure`, whose tab stops lie `tabStop` apart.
    TextRows(ClusterAdvances::Measure measure, double tabStop);

    // The text the rows are of; the caller keeps it alive and gives it again after each change
    // (through SetText or Replaced). SetText forgets the rows until the next Layout.
    void SetText(std::u16string_view text);
    std::u16string_view Text() const { return text_; }
    // A new font: the rows are forgotten until the next Layout.
    void SetFont(ClusterAdvances::Measure measure, double tabStop);

    // Wraps the whole text at `width`.
    void Layout(double width);
    bool IsLaidOut() const { return laidOut_; }
    double Width() const { return width_; }
    // The rows the text would have at `width`, counted no further than `limit`.
    std::size_t CountRows(double width, std::size_t limit);
    // text[from, oldEnd) of the text laid out became newText[from, newEnd): the rows of the
    // logical lines it touches are made again, those after it only move.
    void Replaced(std::u16string_view newText, std::size_t from, std::size_t oldEnd,
                  std::size_t newEnd);

    std::size_t RowCount() const { return rows_.size(); }
    std::size_t RowStart(std::size_t row) const { return rows_[row]; }
    // The end of the row's text: the next row's start, or the line feed that ends the row.
    std::size_t RowEnd(std::size_t row) const;
    // The row a caret at `position` stands in: at a wrap, the start of the next row.
    std::size_t RowOf(std::size_t position) const;
    // Whether the row ends its logical line (rather than wrapping into the next row).
    bool EndsLine(std::size_t row) const;
    // Whether the logical line holding `row` runs right to left: its first strong character
    // (Unicode Standard Annex #9, rules P2 and P3) is a right-to-left one.
    bool RightToLeft(std::size_t row);

    // Cluster boundaries around `position`, which is itself one (the text's end included).
    std::size_t NextCluster(std::size_t position) const;
    std::size_t PreviousCluster(std::size_t position) const;

private:
    template <class OnRow>
    void WrapLines(std::u16string_view text, std::size_t from, std::size_t to, double width,
                   OnRow&& rowStart);
    std::size_t LineStart(std::size_t row) const;

    std::u16string_view text_;
    ClusterAdvances advances_;
    RowStarts rows_;
    double width_ = 0;
    bool laidOut_ = false;
    // The rows from lineFirstRow_ to lineLastRow_ are known to be of one logical line.
    mutable std::size_t lineFirstRow_ = 0;
    mutable std::size_t lineLastRow_ = static_cast<std::size_t>(-1);
    // The direction last found, by the start of its logical line.
    std::size_t directionLine_ = static_cast<std::size_t>(-1);
    bool directionRtl_ = false;
};

}  // namespace viewer
