#include "classlib/LineSplit.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "classlib/Cpu.h"
#include "classlib/HelperThreads.h"

namespace mimedocs {

// The matches are summed in byte lanes and folded into the count every 255 blocks: a
// popcount per block is a library call where the build cannot assume the POPCNT instruction.
std::size_t CountLineEnds(const char* p, const char* const end)
{
    std::size_t count = 0;
#if defined(__SSE2__)
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i zero = _mm_setzero_si128();
    while (end - p > 16) {
        __m128i lanes = zero;
        for (int block = 0; block < 255 && end - p > 16; ++block, p += 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 1));
            const __m128i lone = _mm_andnot_si128(_mm_cmpeq_epi8(next, lf), _mm_cmpeq_epi8(v, cr));
            // A byte is an LF or a lone CR, never both: a lane gains at most 1 a block.
            lanes = _mm_sub_epi8(lanes, _mm_or_si128(_mm_cmpeq_epi8(v, lf), lone));
        }
        const __m128i sums = _mm_sad_epu8(lanes, zero);
        count += static_cast<std::size_t>(_mm_cvtsi128_si64(sums)) +
                 static_cast<std::size_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(sums, sums)));
    }
#endif
    for (; p < end; ++p)
        count += *p == '\n' || (*p == '\r' && (p + 1 == end || p[1] != '\n'));
    return count;
}

namespace {

// One part of the text, [from, end), which starts a line and, but for the last part, ends
// one; the starts of its lines go into [first, roomEnd).
struct Part {
    const char* from;
    const char* end;
    std::uint32_t* first;
    std::uint32_t* next;
    std::uint32_t* roomEnd;
    const char* line;  // the start of the first line not stored
    unsigned endLengths;
    std::size_t left;  // the lines ended in the part for which there was no room
};

// Stores the starts of the lines that end in the part, from part.line on, while there is
// room, and counts the rest. A CR LF is taken only when both lie inside the part, so that
// what a part holds depends on its own bytes alone, even in a file that changes meanwhile.
void Split(const char* text, Part& part)
{
    const char* line = part.line;
    const char* const end = part.end;
    std::uint32_t* next = part.next;
    std::uint32_t* const roomEnd = part.roomEnd;
    unsigned endLengths = 0;
    const bool all = ForEachLineEndByte(line, end, [&](const char* at) {
        if (at < line)  // the LF of a CR LF, already taken with its CR
            return true;
        if (next == roomEnd)
            return false;
        const unsigned endLength = LineEndLength(at, end);
        *next++ = static_cast<std::uint32_t>(line - text);
        endLengths |= endLength;
        line = at + endLength;
        return true;
    });
    part.line = line;
    part.next = next;
    part.endLengths |= endLengths;
    part.left = all ? 0 : CountLineEnds(line, end);
}

// Where the part after `from` starts: past the first line end at or after it.
const char* PartEdge(const char* from, const char* end)
{
    const char* edge = end;
    ForEachLineEndByte(from, end, [&](const char* at) {
        edge = at + LineEndLength(at, end);
        return false;
    });
    return edge;
}

// Whether every part but the last ended with its last line end and all its lines were
// stored: then the parts' lines are the text's. (Not so only when the text changed under
// the split, between the choice of the edges and the split of the parts.)
bool Whole(const std::vector<Part>& parts)
{
    return std::all_of(parts.begin(), parts.end() - 1,
                       [](const Part& part) { return part.left == 0 && part.line == part.end; });
}

}  // namespace

std::size_t SplitParts::For(std::size_t size) const
{
    const std::size_t most =
        threads != 0 ? threads : std::min(static_cast<unsigned>(UsableCores()), kSplitThreadsMost);
    return std::min(most, size / std::max<std::size_t>(minimum, 1));
}

bool SplitLinesInParts(std::string_view text, LineTable& table, SplitParts cut)
{
    const std::size_t size = text.size();
    const std::size_t wanted = cut.For(size);
    LineTable::NarrowRoom room = table.Room();
    if (wanted < 2 || table.Count() != 0 || size + 2 > room.limit)
        return false;
    // Two entries are kept for an open last line and for where the line after it starts.
    const auto roomSize = static_cast<std::size_t>(room.end - room.next);
    const std::size_t shared = roomSize > 2 ? roomSize - 2 : 0;
    const HelperThreads helpers(static_cast<unsigned>(wanted - 1));
    if (helpers.Count() == 0)
        return false;

    // Each part takes a share of the room as large as its share of the text.
    const char* const begin = text.data();
    const char* const end = begin + size;
    const std::size_t most = helpers.Count() + 1;
    const double roomPerByte = static_cast<double>(shared) / static_cast<double>(size);
    std::vector<Part> parts;
    parts.reserve(most);
    // A part that reaches the end of the text is the last: past its edge no line ended.
    for (const char* from = begin; from < end;) {
        const char* const to =
            parts.size() + 1 == most
                ? end
                : PartEdge(std::max(from, begin + size / most * (parts.size() + 1)), end);
        std::uint32_t* const first =
            room.next + static_cast<std::size_t>(roomPerByte * static_cast<double>(from - begin));
        if (!parts.empty())
            parts.back().roomEnd = first;
        parts.push_back({from, to, first, first, nullptr, from, 0, 0});
        from = to;
    }
    parts.back().roomEnd = room.next + shared;
    const std::size_t count = parts.size();
    HelperThreads::Run(count, [&](std::size_t k) { Split(begin, parts[k]); });

    const bool roomy =
        std::all_of(parts.begin(), parts.end(), [](const Part& part) { return part.left == 0; });
    LineTable exact;
    if (roomy) {
        if (!Whole(parts))
            return false;
        // The parts' starts move down to follow each other: none moves up over another's.
        std::uint32_t* next = parts.front().next;
        for (auto part = parts.begin() + 1; part != parts.end(); ++part) {
            const auto n = static_cast<std::size_t>(part->next - part->first);
            std::memmove(next, part->first, n * sizeof *next);
            next += n;
        }
        parts.back().next = next;
    } else {
        // Denser lines than the room was made for: a table of the exact size, into which each
        // part copies what it stored and splits the rest of its lines.
        std::size_t lines = 0;
        for (const Part& part : parts)
            lines += static_cast<std::size_t>(part.next - part.first) + part.left;
        exact.Reserve(lines + 1);
        std::vector<const std::uint32_t*> stored(count);
        std::uint32_t* next = exact.Room().next;
        for (std::size_t k = 0; k < count; ++k) {
            Part& part = parts[k];
            stored[k] = part.first;
            const std::uint32_t* const storedEnd = part.next;
            part.first = next;
            part.next = next + (storedEnd - stored[k]);
            next = part.next + part.left;
            part.roomEnd = next;
        }
        HelperThreads::Run(count, [&](std::size_t k) {
            Part& part = parts[k];
            std::copy(stored[k], stored[k] + (part.next - part.first), part.first);
            Split(begin, part);
        });
        if (!Whole(parts) || parts.back().left != 0 ||
            !std::all_of(parts.begin(), parts.end(),
                         [](const Part& part) { return part.next == part.roomEnd; }))
            return false;
    }
    LineTable& out = roomy ? table : exact;
    unsigned endLengths = 0;
    for (const Part& part : parts)
        endLengths |= part.endLengths;
    out.Commit(parts.back().next, endLengths);
    const char* const open = parts.back().line;
    if (open < end)
        out.Add(static_cast<std::size_t>(open - begin), 0);
    out.Finish(size, open < end);
    if (!roomy)
        table = std::move(exact);
    return true;
}

}  // namespace mimedocs
