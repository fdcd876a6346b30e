// The bodies of the fuzz targets, shared with the tests that replay the inputs kept under
// fuzz/regressions/. Each takes one input and returns nullptr when it behaved, or what
// went wrong; an exception that escapes is a finding too.
#pragma once

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "MimeDocs.h"
#include "DisplayText.h"
#include "SafeFileName.h"
#include "classlib/Errors.h"
#include "classlib/Files.h"
#include "classlib/LineSplit.h"
#include "dates/MailDate.h"
#include "FieldParameters.h"
#include "decoders/Charset.h"
#include "decoders/HeaderWords.h"
#include "decoders/UUEncode.h"
#include "parse/DecodeBody.h"
#include "parse/PlainText.h"
#include "Touch.h"

namespace fuzztargets {

// Date lines are converted to local time and formatted in the user's locale: fixed here so
// that a run repeats whatever the machine's own settings are.
inline void FixZoneAndLocale()
{
    setenv("TZ", "Europe/Paris", 1);
    setenv("LC_ALL", "en_US.UTF-8", 1);
    tzset();
}

// What a name from a message may become on disk: one harmless path component, or nothing;
// the saved name is that in UTF-8, without the characters that could disguise it.
inline const char* CheckSafeName(std::string_view fileName)
{
    const std::string safe = mimedocs::SafeFileName(fileName);
    const std::string saved = mimedocs::SavedFileName(fileName);
    for (const std::string& name : {safe, saved}) {
        if (name.size() > mimedocs::kMaxFileNameBytes)
            return "a safe or saved file name is too long";
        if (name == "." || name == "..")
            return "a safe or saved file name is . or ..";
        for (const char c : name)
            if (c == '/' || c == '\\' || static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
                return "a safe or saved file name holds a separator or a control character";
        if (!name.empty() &&
            mimedocs::NumberedFileName(name, 100000).size() > mimedocs::kMaxFileNameBytes)
            return "a numbered file name is too long";
    }
    if (!mimedocs::IsUtf8(saved))
        return "a saved file name is not UTF-8";
    // Code point by code point (the name is valid UTF-8 by now).
    for (std::size_t i = 0; i < saved.size();) {
        const auto lead = static_cast<unsigned char>(saved[i]);
        const int length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        char32_t cp = length == 1 ? lead : lead & (0x3F >> (length - 1));
        for (int k = 1; k < length; ++k)
            cp = cp << 6 | (static_cast<unsigned char>(saved[i + k]) & 0x3F);
        i += static_cast<std::size_t>(length);
        if (cp >= 0x80 && cp <= 0x9F)
            return "a saved file name holds a C1 control";
        if (cp == 0x200E || cp == 0x200F || (cp >= 0x202A && cp <= 0x202E) ||
            (cp >= 0x2066 && cp <= 0x2069))
            return "a saved file name holds a bidirectional formatting character";
        if (cp == 0x061C || cp == 0x2028 || cp == 0x2029 || cp == 0x200B || cp == 0x2060 ||
            cp == 0xFEFF)
            return "a saved file name holds a hidden mark, a separator or an invisible character";
        if ((cp == 0x200C || cp == 0x200D) && (i == 3 || i == saved.size()))
            return "a saved file name starts or ends with a joiner";
    }
    return nullptr;
}

// An attachment whose bytes are decoded on use gives what decoding its lines at once gives:
// the same size before any byte is kept, the same bytes a piece at a time and whole; and a
// uuencoded one what its lines give one at a time.
inline const char* CheckDecodeOnUse(const mimedocs::AttachmentData& data)
{
    mimedocs::MemoryStream eager;
    mimedocs::StreamSink whole(eager);
    mimedocs::DecodeBody(data.Encoding(), data.EncodedLines(), whole);
    if (data.SizeBound() < eager.Size())
        return "a deferred attachment's size bound is below its size";
    if (data.Size() != eager.Size())
        return "a deferred attachment's size differs from its eager decode";
    std::string pieces;
    data.ReadPieces([&pieces](std::string_view piece) { pieces += piece; });
    if (pieces != eager.Bytes())
        return "a deferred attachment's pieces differ from its eager decode";
    if (data.Bytes() != eager.Bytes())
        return "a deferred attachment's bytes differ from its eager decode";
    // A uuencoded block's lines are decoded together, with AVX2 where the CPU has it.
    if (data.Encoding() == mimedocs::encUUEncode) {
        std::string lineByLine;
        for (const std::string_view line : data.EncodedLines())
            mimedocs::DecodeAppend<mimedocs::UUCodec>(line, lineByLine);
        if (lineByLine != eager.Bytes())
            return "a uuencoded block decoded together differs from its lines one at a time";
    }
    // Quoted-printable lines, an attachment's as a text's, decode in parts on threads as they
    // do in one pass.
    if (data.Encoding() == mimedocs::encQuotedPrintable) {
        const auto block = mimedocs::DecodedInParts(data.Encoding(), data.EncodedLines(), {1, 3});
        if (block != nullptr && block->All()[0] != eager.Bytes())
            return "quoted-printable lines decoded in parts differ from their decode in one pass";
    }
    return nullptr;
}

// Bytes as a message file: split at CR, LF or CR LF exactly as a file is loaded (a zero byte
// is text), parsed, and every view read back; attachments decoded on use beside at once.
inline const char* Message(std::string_view bytes)
{
    mimedocs::TMimeDoc doc;
    doc.Source().SetText(std::string(bytes));

    for (const std::string_view line : doc.Source().Lines())
        if (line.find_first_of("\r\n") != std::string_view::npos)
            return "a Source line holds a line end";
    for (const std::string_view entry : doc.Header().Lines())
        Touch(entry);
    for (const std::string_view entry : doc.Body().Lines())
        Touch(entry);

    const mimedocs::StringList& attachments = doc.Attachments();
    for (int i = 0; i < attachments.Count(); ++i) {
        const mimedocs::TAttachment& record = doc.GetAttachment(i);
        if (attachments.Objects(i) != &record)
            return "GetAttachment is not the entry's object";
        const std::string name = record.DisplayName();
        if (attachments[i] != name)
            return "an Attachments entry is not its record's display name";
        Touch(name);
        Touch(record.FileName);
        if (const char* fault = CheckSafeName(record.FileName))
            return fault;
        Touch(record.ContentType);
        if (record.Data.Deferred())
            if (const char* fault = CheckDecodeOnUse(record.Data))
                return fault;
        Touch(record.Data.Bytes());
    }
    return nullptr;
}

// The text of a header field through the RFC 2047 word decoder, the UTF-7 decoder and the
// parameter list reader; and, taking its first line as a charset label, the rest through
// the charset conversion. The fast UTF-8 check must agree with the scan a character at a time.
inline const char* HeaderWords(std::string_view text)
{
    if (mimedocs::IsUtf8(text) != mimedocs::IsUtf8OneByteAtATime(text))
        return "the UTF-8 checks disagree";
    const std::string decoded = mimedocs::DecodeHeaderWords(text);
    Touch(decoded);
    if (text.find("=?") == std::string_view::npos && decoded != text)
        return "a text without \"=?\" did not come back unchanged";
    Touch(mimedocs::DecodeUTF7(text));

    const mimedocs::FieldParameters parameters(text);
    for (const char* name : {"name", "filename", "boundary", "charset"})
        if (const auto value = parameters.Find(name))
            Touch(value->text);
    Touch(mimedocs::FieldToken(text));

    const std::size_t lineEnd = text.find('\n');
    if (lineEnd != std::string_view::npos) {
        const mimedocs::Charset charset = mimedocs::ResolveCharset(text.substr(0, lineEnd));
        const std::string_view bytes = text.substr(lineEnd + 1);
        const std::string converted = mimedocs::DecodeCharset(bytes, charset);
        Touch(converted);
        const bool kept = mimedocs::KeepsBytes(charset, mimedocs::ShapeOf(bytes));
        if (kept && converted != bytes)
            return "a text that keeps its bytes was changed";
        if (!kept && !mimedocs::IsUtf8(converted))
            return "a converted text is not UTF-8";
    }
    return nullptr;
}

// The text of a Date field. One that gives no valid date and time fails with
// EConvertError, the expected outcome; any other error is a finding.
inline const char* MailDate(std::string_view text)
{
    try {
        const std::string formatted = mimedocs::FormatMailDate(text);
        if (formatted.empty() != text.empty())
            return "a date text gave an empty result, or an empty text a date";
        Touch(formatted);
    } catch (const mimedocs::EConvertError&) {
    }
    return nullptr;
}

// The lines of a message file by the plain rule: every byte, split at CR, LF or CR LF, no
// entry after a final line end. The searches are the C library's, which
// the fuzzer does not instrument, so that this check does not slow each run tenfold.
inline std::vector<std::string_view> ReferenceLines(std::string_view text)
{
    auto next = [&](char c, std::size_t from) {
        const void* at = std::memchr(text.data() + from, c, text.size() - from);
        return at ? static_cast<std::size_t>(static_cast<const char*>(at) - text.data())
                  : text.size();
    };
    std::vector<std::string_view> lines;
    std::size_t start = 0, cr = next('\r', 0), lf = next('\n', 0);
    while (start < text.size()) {
        if (cr < start)
            cr = next('\r', start);
        if (lf < start)
            lf = next('\n', start);
        const std::size_t end = std::min(cr, lf);
        lines.push_back(text.substr(start, end - start));
        start = end + (end == cr && end + 1 == lf ? 2 : 1);
    }
    return lines;
}

inline bool SameLines(const mimedocs::StringList& list, const std::vector<std::string_view>& lines)
{
    const auto got = list.Lines();
    return std::equal(got.begin(), got.end(), lines.begin(), lines.end());
}

// Loads `text` from a file that says its length (a memory file) and from a pipe, which
// does not, so that the buffer must grow while lines already point into it.
inline const char* LoadBothWays(std::string_view text,
                                const std::vector<std::string_view>& expected)
{
    const int file = ::memfd_create("fuzz-load", MFD_CLOEXEC);
    if (file < 0 || ::write(file, text.data(), text.size()) != static_cast<ssize_t>(text.size()))
        std::abort();
    mimedocs::StringList fromFile;
    fromFile.LoadFromFile("/proc/self/fd/" + std::to_string(file));
    ::close(file);
    if (!SameLines(fromFile, expected))
        return "a file loads into other lines than the plain rule gives";

    int pipe[2];
    if (::pipe2(pipe, O_CLOEXEC) != 0)
        std::abort();
    std::thread writer([&] {
        // A reader that stopped early must not kill the process with SIGPIPE.
        sigset_t block;
        sigemptyset(&block);
        sigaddset(&block, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &block, nullptr);
        std::string_view rest = text;
        while (!rest.empty()) {
            const ssize_t n = ::write(pipe[1], rest.data(), rest.size());
            if (n <= 0)
                break;
            rest.remove_prefix(static_cast<std::size_t>(n));
        }
        ::close(pipe[1]);
    });
    mimedocs::StringList fromPipe;
    fromPipe.LoadFromFile("/proc/self/fd/" + std::to_string(pipe[0]));
    ::close(pipe[0]);
    writer.join();
    if (!SameLines(fromPipe, expected))
        return "a pipe loads into other lines than the plain rule gives";
    return nullptr;
}

// Bytes as a file, loaded from disk and set in memory: both give the lines of the plain
// rule, and a split in four parts on threads gives the table of the one-thread split. The
// file is loaded a piece at a time, so the input is also placed across the first piece
// boundary (256 KiB, at an offset the first byte chooses) behind copies of itself, where a
// CR, a CR LF or a zero byte may straddle the boundary.
inline const char* Load(std::string_view bytes)
{
    std::vector<std::string> texts = {std::string(bytes)};
    if (!bytes.empty()) {
        constexpr std::size_t kPiece = 256 * 1024;
        std::string text(bytes);
        const std::size_t before = kPiece - static_cast<unsigned char>(bytes[0]) % 64;
        text.reserve(2 * before + bytes.size());
        while (text.size() < before)
            text.append(text);
        text.resize(before);
        text.append(bytes);
        texts.push_back(std::move(text));
    }
    for (const std::string& text : texts) {
        const std::vector<std::string_view> expected = ReferenceLines(text);
        mimedocs::StringList inMemory;
        inMemory.SetText(text);
        if (!SameLines(inMemory, expected))
            return "a text set in memory splits into other lines than the plain rule gives";
        mimedocs::LineTable parts;
        parts.Reserve(text.size() / 64 + 16);
        if (mimedocs::SplitLinesInParts(text, parts,
                                        {std::max<std::size_t>(text.size() / 4, 1), 4}) &&
            parts != mimedocs::SplitLines(text))
            return "a text split in parts gives another table than the one-thread split";
        if (const char* fault = LoadBothWays(text, expected))
            return fault;
    }
    return nullptr;
}

}  // namespace fuzztargets
