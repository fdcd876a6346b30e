#include "dates/MailDate.h"

#include <cstddef>
#include <iterator>
#include <string>

#include "classlib/Ascii.h"

namespace mimedocs {

namespace {

constexpr char kMonthNames[] = "JANFEBMARAPRMAYJUNJULAUGSEPOCTNOVDEC";

bool IsAsciiLetter(char ch)
{
    const char upper = UpperAscii(ch);
    return upper >= 'A' && upper <= 'Z';
}

// A forward-only reader over the date text. Positions past the end hold nothing: no "-",
// no digit, no space, so a number read there is 0.
struct DateCursor {
    std::string_view text;
    std::size_t pos = 0;

    char At() const { return pos < text.size() ? text[pos] : '\0'; }
    void Advance() { ++pos; }

    // A folded field keeps the tab that began its continuation line: it separates like a
    // space.
    void SkipSpaces()
    {
        while (pos < text.size() && IsBlank(text[pos]))
            ++pos;
    }

    // Digits from here on; a longer run wraps, as 16-bit fields did.
    std::uint16_t ReadNumber()
    {
        std::uint16_t value = 0;
        while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
            value = static_cast<std::uint16_t>(value * 10 + (text[pos] - '0'));
            ++pos;
        }
        return value;
    }

    void SkipDash()
    {
        if (At() == '-')
            Advance();
    }
};

// JAN gives 1 ... DEC 12, and so does a full English month name (JANUARY ... DECEMBER);
// otherwise only a name found in the list of three-letter names counts, and anything else
// (nothing at all) gives January.
std::uint16_t MonthFromName(std::string_view name)
{
    static constexpr std::string_view kFullNames[] = {
        "JANUARY", "FEBRUARY", "MARCH",     "APRIL",   "MAY",      "JUNE",
        "JULY",    "AUGUST",   "SEPTEMBER", "OCTOBER", "NOVEMBER", "DECEMBER"};
    if (name.empty())
        return 1;
    for (std::size_t i = 0; i < std::size(kFullNames); ++i)
        if (name == kFullNames[i])
            return static_cast<std::uint16_t>(i + 1);
    const std::size_t found = std::string_view(kMonthNames).find(name);
    const std::size_t position = found == std::string_view::npos ? 0 : found + 1;
    return static_cast<std::uint16_t>(position / 3 + 1);
}

// The zone names of RFC 5322 4.3 in hhmm form; any other name counts as +0000.
int ZoneFromName(std::string_view name)
{
    struct NamedZone {
        std::string_view name;
        int zone;
    };
    static constexpr NamedZone kZones[] = {
        {"UT", 0},     {"GMT", 0},    {"EST", -500}, {"EDT", -400}, {"CST", -600},
        {"CDT", -500}, {"MST", -700}, {"MDT", -600}, {"PST", -800}, {"PDT", -700},
    };
    for (const NamedZone& entry : kZones)
        if (entry.name == name)
            return entry.zone;
    return 0;
}

// hhmm with its sign to minutes: -0330 is -210.
int ZoneMinutes(int zone)
{
    const int magnitude = zone < 0 ? -zone : zone;
    const int minutes = magnitude / 100 * 60 + magnitude % 100;
    return zone < 0 ? -minutes : minutes;
}

}  // namespace

std::string FormatMailDate(std::string_view text)
{
    const std::optional<DateTime> local = MailDateOf(text);
    return local ? FormatLongDateTime(*local) : std::string();
}

std::optional<DateTime> MailDateOf(std::string_view text)
{
    if (text.empty())
        return std::nullopt;
    return ParseMailDate(text);
}

DateTime ParseMailDate(std::string_view text)
{
    // Whatever precedes the first comma is taken for the weekday, wherever that comma stands,
    // but for a comma inside a comment: nothing after the zone is read.
    const std::size_t comment = text.find('(');
    if (const std::size_t comma = text.substr(0, comment).find(',');
        comma != std::string_view::npos)
        text.remove_prefix(comma + 1);

    DateCursor c{text};
    c.SkipSpaces();
    const std::uint16_t day = c.ReadNumber();
    c.SkipSpaces();
    c.SkipDash();

    std::string monthName;
    while (c.pos < text.size() && !IsBlank(c.At()) && c.At() != '-') {
        monthName += UpperAscii(c.At());
        c.Advance();
    }
    const std::uint16_t month = MonthFromName(monthName);
    c.SkipSpaces();
    c.SkipDash();

    const std::size_t yearStart = c.pos;
    std::uint16_t year = c.ReadNumber();
    // RFC 5322 4.3: a year of three digits counts from 1900 ("101" is 2001, "049" 1949).
    if (c.pos - yearStart == 3)
        year += 1900;
    else if (year < 50)
        year += 2000;
    else if (year < 100)
        year += 1900;

    // Any single character separates the time fields. Without seconds that step lands on
    // the zone, whose sign then reads as a second of 0.
    c.SkipSpaces();
    const std::uint16_t hour = c.ReadNumber();
    c.Advance();
    const std::uint16_t minute = c.ReadNumber();
    c.Advance();
    const std::uint16_t second = c.ReadNumber();

    c.SkipSpaces();
    int zone = 0;
    if (IsAsciiLetter(c.At())) {
        std::string name;
        while (IsAsciiLetter(c.At())) {
            name += UpperAscii(c.At());
            c.Advance();
        }
        zone = ZoneFromName(name);
    } else {
        // The sign's place is stepped over whatever stands there, so a zone written without
        // a sign loses its first digit.
        const bool negative = c.At() == '-';
        c.Advance();
        zone = c.ReadNumber();
        if (negative)
            zone = -zone;
    }
    return MailDateToLocal(year, month, day, hour, minute, second, zone);
}

DateTime MailDateToLocal(std::uint16_t year, std::uint16_t month, std::uint16_t day,
                         std::uint16_t hour, std::uint16_t minute, std::uint16_t second, int zone)
{
    const DateTime wall = EncodeDate(year, month, day) + EncodeTime(hour, minute, second, 0);
    const DateTime utc = wall - ZoneMinutes(zone) / 1440.0;
    return utc + LocalOffsetMinutes(utc) / 1440.0;
}

}  // namespace mimedocs
