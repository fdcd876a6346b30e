#include "Mailbox.h"

#include <algorithm>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "HeaderLine.h"
#include "classlib/Ascii.h"
#include "classlib/Errors.h"
#include "classlib/Files.h"

namespace mimedocs {

namespace {

bool IsLineEnd(char c) { return c == '\n' || c == '\r'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// A forward reader of a From line's date, one token at a time.
class DateCursor {
public:
    explicit DateCursor(std::string_view text) : text_(text) {}

    bool AtEnd() const { return i_ == text_.size(); }

    // One or more blanks; at the end of the line, none are needed.
    bool Blanks()
    {
        const std::size_t start = i_;
        while (i_ < text_.size() && IsBlank(text_[i_]))
            ++i_;
        return i_ > start || AtEnd();
    }

    // One of `names` (each three letters), in any case.
    bool Name(std::string_view names)
    {
        if (text_.size() - i_ < 3 || (i_ + 3 < text_.size() && !IsBlank(text_[i_ + 3])))
            return false;
        for (std::size_t n = 0; n + 3 <= names.size(); n += 3)
            if (SameTextAscii(text_.substr(i_, 3), names.substr(n, 3))) {
                i_ += 3;
                return true;
            }
        return false;
    }

    // `min` to `max` digits.
    bool Digits(std::size_t min, std::size_t max)
    {
        std::size_t n = 0;
        while (i_ + n < text_.size() && n < max && IsDigit(text_[i_ + n]))
            ++n;
        if (n < min || (i_ + n < text_.size() && IsDigit(text_[i_ + n])))
            return false;
        i_ += n;
        return true;
    }

    bool Char(char c)
    {
        if (i_ == text_.size() || text_[i_] != c)
            return false;
        ++i_;
        return true;
    }

    // HH:MM or HH:MM:SS.
    bool Time()
    {
        if (!Digits(1, 2) || !Char(':') || !Digits(2, 2))
            return false;
        const std::size_t at = i_;
        if (Char(':') && Digits(2, 2))
            return true;
        i_ = at;
        return true;
    }

    // A zone: letters ("UTC", "PST") or an offset ("+0100").
    bool Zone()
    {
        const std::size_t at = i_;
        if (Char('+') || Char('-')) {
            if (Digits(4, 4))
                return true;
            i_ = at;
            return false;
        }
        while (i_ < text_.size() && ((text_[i_] | 0x20) >= 'a' && (text_[i_] | 0x20) <= 'z'))
            ++i_;
        return i_ > at;
    }

private:
    std::string_view text_;
    std::size_t i_ = 0;
};

// The date of a From line: weekday, month, day, time, then the year and a zone in either order.
bool IsAsctimeDate(std::string_view text)
{
    DateCursor date(text);
    if (!date.Name("MonTueWedThuFriSatSun") || !date.Blanks() ||
        !date.Name("JanFebMarAprMayJunJulAugSepOctNovDec") || !date.Blanks() ||
        !date.Digits(1, 2) || !date.Blanks() || !date.Time() || !date.Blanks())
        return false;
    if (date.Digits(4, 4)) {
        if (!date.Blanks())
            return false;
        if (!date.AtEnd() && (!date.Zone() || !date.Blanks()))
            return false;
    } else if (!date.Zone() || !date.Blanks() || !date.Digits(4, 4) || !date.Blanks()) {
        return false;
    }
    return date.AtEnd();
}

// The end of the line that starts at `at`, before its line end.
std::size_t LineEnd(std::string_view text, std::size_t at)
{
    while (at < text.size() && !IsLineEnd(text[at]))
        ++at;
    return at;
}

// Past the line end at `at` (CR LF counts as one), or `at` at the end of the text.
std::size_t PastLineEnd(std::string_view text, std::size_t at)
{
    if (at == text.size())
        return at;
    if (text[at] == '\r' && at + 1 < text.size() && text[at + 1] == '\n')
        return at + 2;
    return at + 1;
}

// Where the line end before the line starting at `at` (> 0) begins.
std::size_t LineEndBefore(std::string_view text, std::size_t at)
{
    if (text[at - 1] == '\n' && at >= 2 && text[at - 2] == '\r')
        return at - 2;
    return at - 1;
}

// The first line start at or after `from` whose line begins with "F": a line end followed
// by "F", looked for sixteen bytes at a time. `from` must be past the start of the text.
std::size_t NextLineStartingWithF(std::string_view text, std::size_t from)
{
    const char* const base = text.data();
    std::size_t i = from - 1;                  // where a line end would be
    const std::size_t last = text.size() - 1;  // a line end there has no line after it
#if defined(__SSE2__)
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i f = _mm_set1_epi8('F');
    for (; i + 16 <= last; i += 16) {
        const __m128i ends = _mm_loadu_si128(reinterpret_cast<const __m128i*>(base + i));
        const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(base + i + 1));
        const __m128i hit =
            _mm_and_si128(_mm_or_si128(_mm_cmpeq_epi8(ends, cr), _mm_cmpeq_epi8(ends, lf)),
                          _mm_cmpeq_epi8(next, f));
        const auto mask = static_cast<unsigned>(_mm_movemask_epi8(hit));
        if (mask != 0)
            return i + 1 + static_cast<unsigned>(__builtin_ctz(mask));
    }
#endif
    for (; i < last; ++i)
        if (IsLineEnd(base[i]) && base[i + 1] == 'F')
            return i + 1;
    return text.size();
}

}  // namespace

bool IsMboxFromLine(std::string_view line)
{
    if (!line.starts_with("From ") || line.size() == 5 || IsBlank(line[5]))
        return false;
    std::size_t i = 5;
    while (i < line.size() && !IsBlank(line[i]))
        ++i;
    while (i < line.size() && IsBlank(line[i]))
        ++i;
    return i < line.size() && IsAsctimeDate(line.substr(i));
}

bool IsMbox(std::string_view text)
{
    // RFC 5322 2.1.1 limits a line to 998 characters: nothing longer needs to be read.
    constexpr std::size_t kLongestLine = 998;
    const std::size_t end = LineEnd(text.substr(0, kLongestLine + 1), 0);
    return end <= kLongestLine && IsMboxFromLine(text.substr(0, end));
}

bool MboxScanner::Next(MboxSpan& span)
{
    if (position_ >= text_.size())
        return false;
    span.begin = PastLineEnd(text_, LineEnd(text_, position_));
    for (std::size_t at = span.begin; at < text_.size();) {
        at = NextLineStartingWithF(text_, at);
        if (at == text_.size())
            break;
        const std::size_t end = LineEnd(text_, at);
        if (IsMboxFromLine(text_.substr(at, end - at))) {
            const std::size_t before = LineEndBefore(text_, at);
            if (IsLineEnd(text_[before - 1])) {
                span.end = before;
                position_ = at;
                return true;
            }
            const std::size_t next = PastLineEnd(text_, end);
            if (IsFieldLine(text_.substr(next, LineEnd(text_, next) - next))) {
                span.end = at;
                position_ = at;
                return true;
            }
        }
        at = end;
    }
    // A writer ends every message, the last one too, with an empty line.
    span.end = text_.size();
    position_ = text_.size();
    if (span.end > span.begin && IsLineEnd(text_[span.end - 1])) {
        const std::size_t before = LineEndBefore(text_, span.end);
        if (before == span.begin || (before > span.begin && IsLineEnd(text_[before - 1])))
            span.end = before;
    }
    return true;
}

std::vector<MboxSpan> SplitMbox(std::string_view text)
{
    std::vector<MboxSpan> spans;
    if (!IsMbox(text))
        return spans;
    MboxScanner scanner(text);
    for (MboxSpan span; scanner.Next(span);)
        spans.push_back(span);
    return spans;
}

std::string MboxMessageText(std::string_view message)
{
    std::string text;
    text.reserve(message.size());
    std::size_t copied = 0;
    for (std::size_t at = message.find(">From "); at != std::string_view::npos;
         at = message.find(">From ", at + 1)) {
        std::size_t start = at;
        while (start > 0 && message[start - 1] == '>')
            --start;
        if (start > 0 && !IsLineEnd(message[start - 1]))
            continue;
        text.append(message.substr(copied, start - copied));
        copied = start + 1;
    }
    text.append(message.substr(copied));
    return text;
}

bool IsMaildir(const std::string& path)
{
    struct stat st {};
    return ::stat((path + "/cur").c_str(), &st) == 0 && S_ISDIR(st.st_mode) &&
           ::stat((path + "/new").c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::vector<std::string> MaildirMessages(const std::string& path)
{
    struct Entry {
        std::string name;
        std::string folder;
    };
    std::vector<Entry> entries;
    for (const char* folder : {"cur", "new"}) {
        const std::string folderPath = path + "/" + folder;
        DIR* dir = ::opendir(folderPath.c_str());
        if (dir == nullptr)
            throw EFOpenError(folderPath);
        while (const dirent* entry = ::readdir(dir)) {
            if (entry->d_name[0] == '.')
                continue;
            bool regular = entry->d_type == DT_REG;
            if (entry->d_type == DT_UNKNOWN || entry->d_type == DT_LNK) {
                struct stat st {};
                regular =
                    ::fstatat(::dirfd(dir), entry->d_name, &st, 0) == 0 && S_ISREG(st.st_mode);
            }
            if (regular)
                entries.push_back({entry->d_name, folder});
        }
        ::closedir(dir);
    }
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        return a.name != b.name ? a.name < b.name : a.folder < b.folder;
    });
    std::vector<std::string> names;
    names.reserve(entries.size());
    for (const Entry& entry : entries)
        names.push_back(entry.folder + "/" + entry.name);
    return names;
}

}  // namespace mimedocs
