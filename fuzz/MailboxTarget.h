// The body of the mailbox fuzz target, shared with the test that replays the inputs kept
// under fuzz/regressions/mailbox/: the mbox split and its unquoting against a plain reading
// of the rules, line by line.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "HeaderLine.h"
#include "Mailbox.h"

namespace fuzztargets {

struct PlainLine {
    std::size_t start;  // first byte
    std::size_t end;    // its line end, or the end of the text
};

// Lines at CR, LF or CR LF, zero bytes included; no entry after a final line end.
inline std::vector<PlainLine> PlainLines(std::string_view text)
{
    std::vector<PlainLine> lines;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\r' && text[i] != '\n')
            continue;
        lines.push_back({start, i});
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    if (start < text.size())
        lines.push_back({start, text.size()});
    return lines;
}

// The split as its rules read: a text whose first line is a From line of at most 998
// characters (RFC 5322 2.1.1) is a mailbox; a message starts at that line, at a From line
// that follows an empty line or at one directly before a header field; the empty line before
// the next From line, or a last empty line, is not the message's.
inline std::vector<mimedocs::MboxSpan> PlainSplit(std::string_view text)
{
    const std::vector<PlainLine> lines = PlainLines(text);
    auto line = [&](std::size_t k) {
        return text.substr(lines[k].start, lines[k].end - lines[k].start);
    };
    auto after = [&](std::size_t k) {
        return k + 1 < lines.size() ? lines[k + 1].start : text.size();
    };
    std::vector<mimedocs::MboxSpan> spans;
    if (lines.empty() || lines[0].start != 0 || lines[0].end > 998 ||
        !mimedocs::IsMboxFromLine(line(0)))
        return spans;
    std::size_t from = 0;
    for (std::size_t k = 1; k <= lines.size(); ++k) {
        const bool last = k == lines.size();
        const bool emptyBefore = k - 1 > from && line(k - 1).empty();
        if (!last &&
            !(mimedocs::IsMboxFromLine(line(k)) &&
              (emptyBefore || (k + 1 < lines.size() && mimedocs::IsFieldLine(line(k + 1))))))
            continue;
        mimedocs::MboxSpan span{after(from), last ? text.size() : lines[k].start};
        if (emptyBefore)
            span.end = lines[k - 1].start;
        spans.push_back(span);
        from = k;
    }
    return spans;
}

// One ">" off each line of ">"s followed by "From ".
inline std::string PlainUnquote(std::string_view message)
{
    std::string text;
    for (const PlainLine& line : PlainLines(message)) {
        const std::size_t next = line.end < message.size()
                                     ? line.end + (message.substr(line.end, 2) == "\r\n" ? 2 : 1)
                                     : line.end;
        std::string_view whole = message.substr(line.start, next - line.start);
        const std::size_t quotes = whole.find_first_not_of('>');
        if (quotes != 0 && quotes != std::string_view::npos &&
            whole.substr(quotes).starts_with("From "))
            whole.remove_prefix(1);
        text.append(whole);
    }
    return text;
}

inline const char* Mailbox(std::string_view bytes)
{
    const std::vector<mimedocs::MboxSpan> spans = mimedocs::SplitMbox(bytes);
    const std::vector<mimedocs::MboxSpan> plain = PlainSplit(bytes);
    if (spans.size() != plain.size())
        return "the split finds another number of messages than its rules give";
    for (std::size_t i = 0; i < spans.size(); ++i) {
        if (spans[i].begin != plain[i].begin || spans[i].end != plain[i].end)
            return "a message lies elsewhere than its rules put it";
        const std::string_view message =
            bytes.substr(spans[i].begin, spans[i].end - spans[i].begin);
        if (mimedocs::MboxMessageText(message) != PlainUnquote(message))
            return "a message's quoted From lines are read otherwise than by their rule";
    }
    return nullptr;
}

}  // namespace fuzztargets
