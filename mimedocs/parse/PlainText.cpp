#include "parse/PlainText.h"

#include <algorithm>
#include <cstring>

#include "classlib/HelperThreads.h"
#include "classlib/MappedFile.h"
#include "parse/EntityParser.h"

namespace mimedocs {

std::vector<TextPiece> CutEmbeddedFiles(const Lines& lines, TransferEncoding encoding)
{
    std::vector<TextPiece> pieces;
    CutEmbeddedFiles(lines, encoding, pieces);
    return pieces;
}

void CutEmbeddedFiles(const Lines& lines, TransferEncoding encoding, std::vector<TextPiece>& pieces)
{
    pieces.clear();
    const std::size_t count = lines.size();
    std::size_t runStart = 0;  // of the text run not yet given out
    std::size_t i = 0;
    // A file whose first line is `begin`, when an "end" line follows it.
    auto file = [&](std::size_t begin) {
        const std::size_t end =
            lines.FindIf(begin + 1, [](std::string_view line) { return line == "end"; });
        if (end == count)
            return false;
        if (begin > runStart)
            pieces.push_back({TextPiece::Kind::Text, runStart, begin, {}});
        const std::string_view first = lines[begin];
        pieces.push_back({TextPiece::Kind::File, begin + 1, end,
                          first.starts_with("begin 6") ? EmbeddedFileName(first) : std::string()});
        runStart = i = end + 1;
        return true;
    };
    if (encoding == encUUEncode) {
        // Empty lines before the first line carry no data, as in an attachment.
        std::size_t first = 0;
        while (first < count && lines[first].empty())
            ++first;
        if (first < count && lines[first] == "end") {
            // A file of no lines at all.
            pieces.push_back({TextPiece::Kind::File, first, first, {}});
            runStart = i = first + 1;
        } else {
            runStart = first;
            if (first == count || !file(first)) {
                runStart = 0;
                i = count;
            }
        }
    }
    while (i < count) {
        i = lines.FindIf(i, [](std::string_view line) { return line.starts_with("begin 6"); });
        // With no "end" for this one, none can follow: the rest is text.
        if (i == count || !file(i))
            break;
    }
    if (count > runStart)
        pieces.push_back({TextPiece::Kind::Text, runStart, count, {}});
}

std::string EmbeddedFileName(std::string_view beginLine)
{
    const std::string_view rest = beginLine.substr(6);
    const auto space = rest.find(' ');
    return std::string(space == std::string_view::npos ? rest : rest.substr(space + 1));
}

LineConversion::LineConversion(const Charset& charset, Lines lines,
                               const std::vector<TextPiece>& pieces)
    : charset_(charset), lines_(lines), pieces_(pieces), mayConvert_(!KeepsAllText(charset))
{}

bool LineConversion::Converts(std::size_t i)
{
    if (!mayConvert_ || (charset_.asciiCompatible && IsAscii(lines_[i])))
        return false;
    if (decision_ == Decision::Open) {
        // The files cut out are not part of the text, their "begin" lines included.
        TextShape shape;
        for (const TextPiece& piece : pieces_)
            if (piece.kind == TextPiece::Kind::Text && piece.end > i)
                for (std::size_t k = std::max(piece.first, i); k < piece.end; ++k)
                    shape.Add(lines_[k]);
        decision_ = KeepsBytes(charset_, shape) ? Decision::Keep : Decision::Convert;
    }
    return decision_ == Decision::Convert;
}

bool DecodedTextConverts(const Charset& charset, const std::vector<std::string_view>& pieces)
{
    if (KeepsAllText(charset))
        return false;
    TextShape shape;
    for (const std::string_view piece : pieces)
        shape.Add(piece);
    return !KeepsBytes(charset, shape);
}

std::string Converted(std::string_view text, const Charset& charset)
{
    std::string out;
    DecodeCharsetAppend(text, charset, out);
    return out;
}

namespace {

// Source lines decoded into text at a time; a mapped message gives back the pages of each run
// once it is decoded, so that its text and its decoded text are not in memory whole together.
constexpr std::size_t kReleaseRun = std::size_t{8} << 20;
// The same for each part of a text decoded in parts: every part runs at once.
constexpr std::size_t kReleasePartRun = std::size_t{1} << 20;

// Runs are measured by their characters alone; LinesWithin finds them by halving where the
// lines' sizes are known without a walk, so the lines are read once, by their decoding.
struct RunChars {
    using State = NoState;
    static std::size_t Bound(std::string_view line, const State&) { return line.size(); }
    static std::size_t LinesBound(Lines lines, const State&) { return lines.TextSize(); }
    static std::size_t CharsBound(std::size_t chars, const State&) { return chars; }
};

// Gives back the pages of the mapped message that `run` lies in, once it is decoded.
void ReleaseLines(Lines run)
{
    // An empty line may be a view of no text at all.
    std::size_t first = 0, last = run.size();
    while (first < last && run[first].empty())
        ++first;
    while (last > first && run[last - 1].empty())
        --last;
    if (first < last)
        ReleaseMappedPages(run[first].data(), run[last - 1].data() + run[last - 1].size());
}

void DeleteBlock(char* bytes, std::size_t) noexcept { delete[] bytes; }

// Decodes `lines` into `sink` a run of about `runBytes` of them at a time, giving back the
// pages of each run once it is decoded.
void DecodeInRuns(TransferEncoding encoding, Lines lines, DecodeSink& sink, BodyDecodeState& state,
                  std::size_t runBytes)
{
    for (std::size_t i = 0; i < lines.size();) {
        // A line longer than a run is a run of its own.
        const std::size_t count =
            std::max<std::size_t>(LinesWithin<RunChars>(lines.subspan(i), runBytes, {}).first, 1);
        const Lines run = lines.subspan(i, count);
        DecodeBody(encoding, run, sink, state);
        ReleaseLines(run);
        i += count;
    }
}

void DecodeText(TransferEncoding encoding, Lines lines, std::string& text, BodyDecodeState& state)
{
    StringSink sink(text);
    sink.Expect(DecodedBodyBound(encoding, lines));
    DecodeInRuns(encoding, lines, sink, state, kReleaseRun);
}

}  // namespace

std::string_view EntryText(const DecodedEntry& entry)
{
    if (const auto* text = std::get_if<std::string>(&entry))
        return *text;
    return std::get<std::shared_ptr<const LineStore>>(entry)->All()[0];
}

std::shared_ptr<const LineStore> DecodedInParts(TransferEncoding encoding, Lines lines,
                                                SplitParts cut)
{
    if (encoding != encQuotedPrintable)
        return nullptr;
    const std::size_t wanted = std::min(cut.For(lines.TextSize()), lines.size());
    if (wanted < 2)
        return nullptr;
    const HelperThreads helpers(static_cast<unsigned>(wanted - 1));
    if (helpers.Count() == 0)
        return nullptr;

    // Parts of as many lines each: the lines of a text are much alike in length.
    const std::size_t count = helpers.Count() + 1;
    auto part = [&](std::size_t k) {
        const std::size_t first = lines.size() * k / count;
        return lines.subspan(first, lines.size() * (k + 1) / count - first);
    };
    std::vector<std::size_t> sizes(count + 1);
    HelperThreads::Run(count, [&](std::size_t k) {
        CountingSink counting;
        DecodeBody(encoding, part(k), counting);
        sizes[k + 1] = counting.Count();
    });
    for (std::size_t k = 0; k < count; ++k)
        sizes[k + 1] += sizes[k];
    const std::size_t size = sizes[count];

    // On 4 KiB pages, as StringSink's text: each part's thread makes the pages it writes.
    auto store = std::make_shared<LineStore>();
    store->bytes =
        LargeBytes(new char[std::max<std::size_t>(size, 1)], LargeBytesDeleter(size, DeleteBlock));
    char* const block = store->bytes.get();
    HelperThreads::Run(count, [&](std::size_t k) {
        const Lines lines = part(k);
        BlockSink sink(block + sizes[k], block + sizes[k + 1]);
        BodyDecodeState state;
        DecodeInRuns(encoding, lines, sink, state, kReleasePartRun);
        // Decoded again from a mapping whose file changed since the count, a part may come
        // out shorter: the rest of its place holds zeros then, as the lost pages do.
        std::memset(sink.Next(), 0, static_cast<std::size_t>(block + sizes[k + 1] - sink.Next()));
    });
    store->starts.Add(0, 0);
    store->starts.Finish(size, true);
    return store;
}

// Text for Body, converted from its charset to UTF-8 (the files cut out of it are not). A
// base64 or quoted-printable entity gives one entry for each run of its decoded text, with
// its CR LF line breaks; other text gives one entry per line. Each file cut out leaves a
// note in its place.
void EntityParser::AddPlainText(TransferEncoding encoding, const Charset& charset,
                                const Lines& bodyLines)
{
    // The pieces of the last part are emptied and used again: a message of many small parts
    // takes no allocation a part for them.
    std::vector<TextPiece> pieces = std::move(sparePieces_);
    CutEmbeddedFiles(bodyLines, encoding, pieces);
    if (encoding != encBase64 && encoding != encQuotedPrintable) {
        LineConversion conversion(charset, bodyLines, pieces);
        bool converting = false;
        for (const TextPiece& piece : pieces) {
            if (piece.kind == TextPiece::Kind::File) {
                sink_.AddBodyOwned(AddEmbeddedFile(
                    piece.name, bodyLines.subspan(piece.first, piece.end - piece.first)));
                continue;
            }
            // Lines that stay as they stand go to Body as runs; each converted line is an
            // entry of its own.
            for (std::size_t i = piece.first; i < piece.end;) {
                std::size_t run = i;
                while (run < piece.end && !conversion.Converts(run))
                    ++run;
                // A single line is copied either way; AddBody takes it without cutting a run.
                if (run == i + 1)
                    sink_.AddBody(bodyLines[i]);
                else if (run > i)
                    sink_.AddBodyLines(bodyLines.subspan(i, run - i));
                if (run == piece.end)
                    break;
                if (!converting) {
                    converting = true;
                    sink_.ExpectBody(bodyLines.size() - run);
                }
                sink_.AddBodyOwned(Converted(bodyLines[run], charset));
                i = run + 1;
            }
        }
        sparePieces_ = std::move(pieces);
        return;
    }

    // Each file cut out is an attachment now; the text around it is decoded when read.
    std::vector<std::string> notes(pieces.size());
    for (std::size_t k = 0; k < pieces.size(); ++k)
        if (pieces[k].kind == TextPiece::Kind::File)
            notes[k] =
                AddEmbeddedFile(pieces[k].name, bodyLines.subspan(pieces[k].first,
                                                                  pieces[k].end - pieces[k].first));
    sink_.AddBodyDecoded(
        DecodedTextEntries(encoding, charset, bodyLines, std::move(pieces), std::move(notes)));
}

DecodedTextEntries::DecodedTextEntries(TransferEncoding encoding, const Charset& charset,
                                       Lines lines, std::vector<TextPiece> pieces,
                                       std::vector<std::string> notes)
    : encoding_(encoding), charset_(charset), lines_(lines), pieces_(std::move(pieces)),
      notes_(std::move(notes))
{}

std::size_t DecodedTextEntries::SizeBound() const
{
    std::size_t bound = 0;
    for (const TextPiece& piece : pieces_)
        if (piece.kind == TextPiece::Kind::Text)
            bound +=
                DecodedBodyBound(encoding_, lines_.subspan(piece.first, piece.end - piece.first));
    return bound;
}

std::vector<DecodedEntry> DecodedTextEntries::Make()
{
    // Whether decoded text converts is decided on all of it, so its runs wait until it is all
    // decoded.
    std::vector<DecodedEntry> decoded;
    BodyDecodeState state;
    for (const TextPiece& piece : pieces_) {
        if (piece.kind != TextPiece::Kind::Text)
            continue;
        const Lines lines = lines_.subspan(piece.first, piece.end - piece.first);
        if (std::shared_ptr<const LineStore> block = DecodedInParts(encoding_, lines))
            decoded.emplace_back(std::move(block));
        else
            DecodeText(encoding_, lines, std::get<std::string>(decoded.emplace_back()), state);
    }
    std::vector<std::string_view> texts;
    texts.reserve(decoded.size());
    for (const DecodedEntry& entry : decoded)
        texts.push_back(EntryText(entry));
    const bool convert = DecodedTextConverts(charset_, texts);
    std::vector<DecodedEntry> entries;
    entries.reserve(pieces_.size());
    std::size_t next = 0;
    for (std::size_t k = 0; k < pieces_.size(); ++k) {
        if (pieces_[k].kind == TextPiece::Kind::File)
            entries.emplace_back(std::move(notes_[k]));
        else if (convert)
            entries.emplace_back(Converted(texts[next++], charset_));
        else
            entries.push_back(std::move(decoded[next++]));
    }
    return entries;
}

}  // namespace mimedocs
