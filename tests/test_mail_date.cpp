/*
 * Checks how calendar fields become a day count, how mail date text becomes a local time, and how
 * that time is written in the user's language. Results of parsing depend on the process
 * environment, so the fixture sets the zone, and for formatting the locale, before the call under
 * test. Most parsing tests hand a table of texts to one helper, which parses each entry and
 * compares it as printed wall-clock time. Input that names no real date or time has to raise
 * EConvertError, with one message for a bad date and another for a bad time.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "classlib/DateTime.h"
#include "classlib/Errors.h"
#include "dates/MailDate.h"
#include "support.h"

using namespace mimedocs;

namespace {

class MailDateTest : public ::testing::Test {
protected:
    // Call this before the parse or format it should affect: the expected times are local to this
    // zone.
    void SetZone(const char* tz) { env_.Set("TZ", tz); }

    // Passes on all three variables at every call, null for those not given, so a call describes
    // the whole locale setting and does not just change one part of the previous one.
    void SetLocale(const char* lcAll, const char* lcTime = nullptr, const char* lang = nullptr)
    {
        env_.Set("LC_ALL", lcAll);
        env_.Set("LC_TIME", lcTime);
        env_.Set("LANG", lang);
    }

    // GoogleTest builds a new fixture object for each test, so this holds the changes of one test
    // only.
    testsupport::ScopedEnv env_;
};

// A DateTime as "YYYY-MM-DD hh:mm:ss", to the nearest second.
std::string Stamp(DateTime value)
{
    // 25569 is the day number of 1 January 1970, counted from 30 December 1899, and a day has
    // 86400 seconds. 10:00 on 21 December 2026 is 46377.41666..., which gives 1797847200. The
    // fraction is not exact in binary, so cutting it off instead of rounding could print 09:59:59.
    // The sum is linear below zero too: noon on 1 January 1800 is -36522 + 0.5.
    const std::time_t seconds = static_cast<std::time_t>(std::llround((value - 25569.0) * 86400.0));
    std::tm parts{};
    // The value already holds local time, so it is split up as if it were UTC; localtime_r would
    // apply the zone a second time.
    gmtime_r(&seconds, &parts);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &parts);
    return text;
}

struct ReadCase {
    // An owning string, because one case is put together at run time with 300 spaces of padding.
    std::string text;
    // Expected wall-clock time in the zone the test has set, in the form Stamp prints.
    const char* local;
};

// ICU 72 and later put a narrow no-break space before the day period, earlier ones a space.
::testing::AssertionResult IsEnglishLong(const std::string& text, const std::string& date,
                                         const std::string& time, const std::string& period)
{
    const std::string head = date + " " + time;
    // The whole text has to match, with one of exactly two separators before the period, so a
    // doubled space or anything after the period fails.
    if (text == head + "\u202F" + period || text == head + " " + period)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << '"' << text << "\" is not \"" << head << ' ' << period << '"';
}

// Set the zone first. A mismatch is reported with its text and the loop goes on, but an exception
// from the parser is not caught here and ends the test.
void ExpectLocal(const std::vector<ReadCase>& cases)
{
    for (const ReadCase& c : cases)
        EXPECT_EQ(Stamp(ParseMailDate(c.text)), c.local) << "date text: \"" << c.text << '"';
}

}  // namespace

TEST(DateTimeEncoding, DaysSince1899AndFractionOfDay)
{
    EXPECT_EQ(EncodeDate(1899, 12, 30), 0.0);
    EXPECT_EQ(EncodeDate(1900, 1, 1), 2.0);
    EXPECT_EQ(EncodeDate(2026, 12, 21), 46377.0);
    // Taking one day from 1 March must land on the 29th in a leap year: 2024 divides by 4, and
    // 2000 is a leap year because it divides by 400.
    EXPECT_EQ(EncodeDate(2024, 2, 29), EncodeDate(2024, 3, 1) - 1);
    EXPECT_EQ(EncodeDate(2000, 2, 29), EncodeDate(2000, 3, 1) - 1);
    // The first and last dates accepted; years 0 and 10000 are refused in the next test. Dates
    // before 30 December 1899 are negative.
    EXPECT_EQ(EncodeDate(1, 1, 1), -693593.0);
    EXPECT_EQ(EncodeDate(9999, 12, 31), 2958465.0);
    EXPECT_EQ(EncodeTime(6, 0, 0, 0), 0.25);
    // A day has 86400000 milliseconds. The last one has no exact binary fraction, so a few units
    // of rounding are allowed here, while 6 hours is exactly 0.25.
    EXPECT_DOUBLE_EQ(EncodeTime(23, 59, 59, 999), (86400000.0 - 1) / 86400000.0);
}

// Fields out of range are refused, not carried into the next month or day. 1900 has no 29
// February, as it divides by 100 but not by 400.
TEST(DateTimeEncoding, InvalidFieldsRaiseConversionErrors)
{
    struct DateCase {
        int y, m, d;
    };
    for (const DateCase& c : std::vector<DateCase>{{2026, 12, 0},
                                                   {2026, 4, 31},
                                                   {2026, 2, 29},
                                                   {1900, 2, 29},
                                                   {10000, 1, 1},
                                                   {0, 1, 1},
                                                   {2026, 0, 1},
                                                   {2026, 13, 1},
                                                   {2026, 1, 32}}) {
        try {
            EncodeDate(c.y, c.m, c.d);
            ADD_FAILURE() << "no error for " << c.y << '-' << c.m << '-' << c.d;
        } catch (const EConvertError& e) {
            EXPECT_EQ(e.what(), kDateEncodeError);
        }
    }
    struct TimeCase {
        int h, m, s, ms;
    };
    // Each row puts a single field just outside its range, so a second of 60 is refused, even as a
    // leap second.
    for (const TimeCase& c : std::vector<TimeCase>{
             {24, 0, 0, 0}, {0, 60, 0, 0}, {0, 0, 60, 0}, {0, 0, 0, 1000}, {-1, 0, 0, 0}}) {
        try {
            EncodeTime(c.h, c.m, c.s, c.ms);
            ADD_FAILURE() << "no error for " << c.h << ':' << c.m << ':' << c.s << '.' << c.ms;
        } catch (const EConvertError& e) {
            EXPECT_EQ(e.what(), kTimeEncodeError);
        }
    }
}

// With the zone at UTC the expected time is the written time minus its offset: 10:00 +0100 gives
// 09:00. Two-digit years split at 50, so 49 is 2049 and 50 is 1950, and a missing year comes out
// as 2000.
TEST_F(MailDateTest, ReadsTheFieldsOfTheDateText)
{
    SetZone("UTC");
    ExpectLocal({
        {"Mon, 21 Dec 2026 10:00:00 +0000", "2026-12-21 10:00:00"},
        {"21 Dec 2026 10:00:00 +0000", "2026-12-21 10:00:00"},
        {"Mon,21 Dec 2026 10:00:00 +0000", "2026-12-21 10:00:00"},
        {"Mon,    21 Dec 2026 10:00:00 +0000", "2026-12-21 10:00:00"},
        {"Mon, 21 dec 2026 10:00:00 +0000", "2026-12-21 10:00:00"},
        {"Mon, 21 DeC 2026 10:00:00 +0000", "2026-12-21 10:00:00"},
        {"21-Dec-2026 10:00:00 +0000", "2026-12-21 10:00:00"},
        {"Mon, 21 Dec 2026 10.20.30 +0000", "2026-12-21 10:20:30"},
        {"Mon, 21 Dec 2026 10:20:30", "2026-12-21 10:20:30"},
        {"Mon, 21 Dec 2026", "2026-12-21 00:00:00"},
        {"Mon, 21 Dec 2026 10:00:00 +0000 (UTC)", "2026-12-21 10:00:00"},
        {"Mon, 21 Dec 2026 10:00:00 +0000" + std::string(300, ' ') + "(padded)",
         "2026-12-21 10:00:00"},
        // Three-letter names and full English names are months; anything else is January.
        {"Mon, 21 December 2026 10:00:00 +0000", "2026-12-21 10:00:00"},
        {"Mon, 21 december 2026 10:00:00 +0000", "2026-12-21 10:00:00"},
        {"1 February 2026 10:00:00 +0000", "2026-02-01 10:00:00"},
        {"1 May 2026 10:00:00 +0000", "2026-05-01 10:00:00"},
        {"1 September 2026 10:00:00 +0000", "2026-09-01 10:00:00"},
        {"1-March-2026 10:00:00 +0000", "2026-03-01 10:00:00"},
        {"Mon, 21 Decembre 2026 10:00:00 +0000", "2026-01-21 10:00:00"},
        {"Mon, 21 Sept 2026 10:00:00 +0000", "2026-01-21 10:00:00"},
        {"Mon, 21 Xyz 2026 10:00:00 +0000", "2026-01-21 10:00:00"},
        // A comma in a trailing comment is no weekday's.
        {"21 Dec 2026 10:00:00 +0100 (CET, Paris)", "2026-12-21 09:00:00"},
        {"Mon, 21 Dec 2026 10:00:00 +0100 (CET, Paris)", "2026-12-21 09:00:00"},
        {"21 Dec 2026 10:00:00 -0500 (a, b, c)", "2026-12-21 15:00:00"},
        // Two-digit years, and a year missing altogether.
        {"1 Jan 49 00:00:00 +0000", "2049-01-01 00:00:00"},
        {"1 Jan 50 00:00:00 +0000", "1950-01-01 00:00:00"},
        {"1 Jan 99 00:00:00 +0000", "1999-01-01 00:00:00"},
        {"1 Jan 00 00:00:00 +0000", "2000-01-01 00:00:00"},
        {"Mon, 21 Dec", "2000-12-21 00:00:00"},
        // Numbers are 16-bit and wrap: 65557 is 21, 67562 is 2026.
        {"Mon, 65557 Dec 67562 10:00:00 +0000", "2026-12-21 10:00:00"},
        {"Mon, 29 Feb 2024 10:00:00 +0000", "2024-02-29 10:00:00"},
        {"Wed, 1 Jan 1800 12:00:00 +0000", "1800-01-01 12:00:00"},
    });
}

// The number of digits matters as well as the value: 049 and 0049 are both 49, but give 1949 and
// 2049.
TEST_F(MailDateTest, TabsSeparateLikeSpacesAndThreeDigitYearsCountFrom1900)
{
    SetZone("UTC");
    ExpectLocal({
        // A folded Date field keeps the tab of its continuation line.
        {"Mon, 21 Dec 2026\t10:00:00 +0200", "2026-12-21 08:00:00"},
        {"Mon,\t21 Dec 2026 10:00:00 +0000", "2026-12-21 10:00:00"},
        {"Mon, \t 21\tDec\t2026 10:00:00\t-0500", "2026-12-21 15:00:00"},
        {"\t21 Dec 2026 10:00:00 +0000", "2026-12-21 10:00:00"},
        // RFC 5322 4.3: three digits, leading zeros included, count from 1900.
        {"1 Jan 101 00:00:00 +0000", "2001-01-01 00:00:00"},
        {"1 Jan 049 00:00:00 +0000", "1949-01-01 00:00:00"},
        {"1 Jan 000 00:00:00 +0000", "1900-01-01 00:00:00"},
        {"1 Jan 999 00:00:00 +0000", "2899-01-01 00:00:00"},
        // One, two or four digits keep the two-digit rule for values below 100.
        {"1 Jan 7 00:00:00 +0000", "2007-01-01 00:00:00"},
        {"1 Jan 0049 00:00:00 +0000", "2049-01-01 00:00:00"},
    });
}

// The sign covers hours and minutes together: 10:00 -0330 is 13:30, not 12:30. -9959 is 99 * 60 +
// 59 = 5999 minutes, or 4 days 3:59, which leads to 13:59 on the 25th. Of the unsigned zones, 0100
// leaves 100, one hour, and 1000 leaves 000, no offset.
TEST_F(MailDateTest, ZonesAreCombinedInMinutes)
{
    SetZone("UTC");
    ExpectLocal({
        {"Mon, 21 Dec 2026 10:00:00 +0200", "2026-12-21 08:00:00"},
        {"Mon, 21 Dec 2026 10:00:00 -0500", "2026-12-21 15:00:00"},
        {"Mon, 21 Dec 2026 10:00:00 +0530", "2026-12-21 04:30:00"},
        {"Mon, 21 Dec 2026 10:00:00 -0330", "2026-12-21 13:30:00"},
        {"Mon, 21 Dec 2026 01:00:00 +1400", "2026-12-20 11:00:00"},
        {"Mon, 21 Dec 2026 23:00:00 -1200", "2026-12-22 11:00:00"},
        // Out-of-range minutes and hours still count as written, without failing.
        {"Mon, 21 Dec 2026 10:00:00 +0075", "2026-12-21 08:45:00"},
        {"Mon, 21 Dec 2026 10:00:00 -9959", "2026-12-25 13:59:00"},
        // The sign's place is stepped over, so a zone without one loses its first digit.
        {"Mon, 21 Dec 2026 10:00:00 0100", "2026-12-21 09:00:00"},
        {"Mon, 21 Dec 2026 10:00:00 1000", "2026-12-21 10:00:00"},
        // Without seconds the sign reads as a second of 0 and the zone still counts.
        {"Mon, 21 Dec 2026 10:00 +0200", "2026-12-21 08:00:00"},
        {"Mon, 21 Dec 2026 10:00 -0500", "2026-12-21 15:00:00"},
    });
}

// EST is five hours behind UTC, so 10:00 becomes 15:00. A name that is not known, or only begins
// like a known one (ESTX), raises no error and leaves the time unshifted here.
TEST_F(MailDateTest, NamedZonesInAnyCase)
{
    SetZone("UTC");
    ExpectLocal({
        {"Mon, 21 Dec 2026 10:00:00 UT", "2026-12-21 10:00:00"},
        {"Mon, 21 Dec 2026 10:00:00 GMT", "2026-12-21 10:00:00"},
        {"Mon, 21 Dec 2026 10:00:00 EST", "2026-12-21 15:00:00"},
        {"Mon, 21 Dec 2026 10:00:00 edt", "2026-12-21 14:00:00"},
        {"Mon, 21 Dec 2026 10:00:00 Cst", "2026-12-21 16:00:00"},
        {"Mon, 21 Dec 2026 10:00:00 CDT", "2026-12-21 15:00:00"},
        {"Mon, 21 Dec 2026 10:00:00 MST", "2026-12-21 17:00:00"},
        {"Mon, 21 Dec 2026 10:00:00 MDT", "2026-12-21 16:00:00"},
        {"Mon, 21 Dec 2026 10:00:00 PST", "2026-12-21 18:00:00"},
        {"Mon, 21 Dec 2026 10:00:00 pdt", "2026-12-21 17:00:00"},
        {"Mon, 21 Dec 2026 10:00 PST", "2026-12-21 18:00:00"},
        {"Mon, 21 Dec 2026 10:00:00 ESTX", "2026-12-21 10:00:00"},
        {"Mon, 21 Dec 2026 10:00:00 CET", "2026-12-21 10:00:00"},
        {"Mon, 21 Dec 2026 10:00:00 Z", "2026-12-21 10:00:00"},
    });
}

// Kolkata is 5:30 ahead of UTC all year. 20:00 -0800 is 04:00 UTC on the 22nd, and so 09:30 there;
// a text already at +0530 comes back unchanged.
TEST_F(MailDateTest, HalfHourZoneOffset)
{
    SetZone("Asia/Kolkata");
    ExpectLocal({
        {"Mon, 21 Dec 2026 10:00:00 +0000", "2026-12-21 15:30:00"},
        {"Mon, 21 Dec 2026 10:00:00 +0100", "2026-12-21 14:30:00"},
        {"Mon, 21 Dec 2026 10:00:00 -0330", "2026-12-21 19:00:00"},
        {"Mon, 21 Dec 2026 20:00:00 -0800", "2026-12-22 09:30:00"},
        {"Sun, 21 Jun 2026 10:00:00 +0530", "2026-06-21 10:00:00"},
    });
}

// The local offset has to be looked up from the UTC instant of the message, not from today's date.
// In March the local time jumps from 01:30 to 03:30 within an hour, and in October two instants an
// hour apart both read 02:30, so local time alone could not settle it.
TEST_F(MailDateTest, DaylightSavingAtTheMessagesOwnInstant)
{
    SetZone("Europe/Paris");
    ExpectLocal({
        {"Mon, 21 Dec 2026 10:00:00 +0000", "2026-12-21 11:00:00"},
        {"Sun, 21 Jun 2026 10:00:00 +0000", "2026-06-21 12:00:00"},
        {"Sun, 21 Jun 2026 10:00:00 +0200", "2026-06-21 10:00:00"},
        // Summer time began on 29 March 2026 at 01:00 UTC.
        {"Sun, 29 Mar 2026 00:30:00 +0000", "2026-03-29 01:30:00"},
        {"Sun, 29 Mar 2026 01:30:00 +0000", "2026-03-29 03:30:00"},
        {"Sun, 25 Oct 2026 00:30:00 +0000", "2026-10-25 02:30:00"},
        {"Sun, 25 Oct 2026 01:30:00 +0000", "2026-10-25 02:30:00"},
    });
    // A second zone in the same test: a converter that held on to the Paris rules would fail from
    // here on.
    SetZone("America/New_York");
    ExpectLocal({
        {"Mon, 21 Dec 2026 10:00:00 EST", "2026-12-21 10:00:00"},
        {"Sun, 21 Jun 2026 10:00:00 EDT", "2026-06-21 10:00:00"},
        {"Sun, 21 Jun 2026 10:00:00 +0000", "2026-06-21 06:00:00"},
        {"Mon, 21 Dec 2026 10:00:00 +0000", "2026-12-21 05:00:00"},
    });
}

// Kiritimati is 14 hours ahead of UTC, so from -1200 the clock moves 26 hours: 10:00 on the 21st
// is 22:00 UTC and then 12:00 on the 22nd.
TEST_F(MailDateTest, DifferencesOfADayOrMoreConvert)
{
    SetZone("Pacific/Kiritimati");
    ExpectLocal({
        {"Mon, 21 Dec 2026 10:00:00 -1200", "2026-12-22 12:00:00"},
        {"Mon, 21 Dec 2026 10:00:00 +0000", "2026-12-22 00:00:00"},
    });
}

TEST_F(MailDateTest, InvalidDatesRaiseConversionErrors)
{
    SetZone("UTC");
    // Held as views so that the messages are compared by their characters, not by address.
    const std::string_view date = kDateEncodeError;
    const std::string_view time = kTimeEncodeError;
    struct FailCase {
        const char* text;
        std::string_view error;
    };
    // Text with no usable day, even plain garbage, reports the date error. The time error appears
    // where the date is valid and an hour, minute or second is too large.
    for (const FailCase& c : std::vector<FailCase>{
             {"Mon, 0 Dec 2026 10:00:00 +0000", date},
             {"Mon, Dec 2026 10:00:00 +0000", date},
             {"Thu, 31 Apr 2026 10:00:00 +0000", date},
             {"Sun, 29 Feb 2026 10:00:00 +0000", date},
             {"Thu, 29 Feb 1900 10:00:00 +0000", date},
             {"Mon, 1 Jan 10000 10:00:00 +0000", date},
             {"Mon, 1 Jan 65535 10:00:00 +0000", date},
             {"Mon,", date},
             {",", date},
             {"garbage", date},
             {"Mon, 21 Dec 2026 24:00:00 +0000", time},
             {"Mon, 21 Dec 2026 10:60:00 +0000", time},
             {"Mon, 21 Dec 2026 10:00:60 +0000", time},
             // Without seconds a zone without a sign reads as the second.
             {"Mon, 21 Dec 2026 10:00 0100", time},
         }) {
        try {
            // The value is kept so that a case which wrongly parses can show what it was read as.
            const DateTime value = ParseMailDate(c.text);
            ADD_FAILURE() << "no error for \"" << c.text << "\", got " << Stamp(value);
        } catch (const EConvertError& e) {
            EXPECT_EQ(e.what(), c.error) << "date text: \"" << c.text << '"';
        }
    }
}

TEST_F(MailDateTest, FormatsInTheUsersLongFormats)
{
    SetZone("UTC");
    SetLocale("en_US.UTF-8");
    EXPECT_TRUE(IsEnglishLong(FormatMailDate("Mon, 21 Dec 2026 10:00:00 +0000"),
                              "Monday, December 21, 2026", "10:00:00", "AM"));
    EXPECT_TRUE(IsEnglishLong(FormatMailDate("Mon, 21 Dec 2026 23:59:59 +0000"),
                              "Monday, December 21, 2026", "11:59:59", "PM"));
    EXPECT_EQ(FormatMailDate(""), "");

    SetLocale("fr_FR.UTF-8");
    EXPECT_EQ(FormatMailDate("Mon, 21 Dec 2026 10:00:00 +0000"), "lundi 21 décembre 2026 10:00:00");
    // The weekday is worked out from the date, not copied from the text: the field says Sat, but 1
    // January 1800 was a Wednesday.
    EXPECT_EQ(FormatMailDate("Sat, 1 Jan 1800 09:05:07 +0000"), "mercredi 1 janvier 1800 09:05:07");

    SetZone("Europe/Paris");
    EXPECT_EQ(FormatMailDate("Sun, 21 Jun 2026 10:00:00 +0000"), "dimanche 21 juin 2026 12:00:00");

    // A text that cannot be parsed makes the formatter throw as well; the parser's error passes
    // through with its message.
    try {
        FormatMailDate("Mon, 21 Dec 2026 10:00 0100");
        ADD_FAILURE() << "no error";
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.what(), kTimeEncodeError);
    }
}

TEST_F(MailDateTest, LocaleComesFromLcAllThenLcTimeThenLang)
{
    SetZone("UTC");
    const DateTime when = EncodeDate(2026, 12, 21) + EncodeTime(10, 0, 0, 0);
    const std::string fr = "lundi 21 décembre 2026 10:00:00";

    // LC_ALL wins over two English settings; the next call lets LC_TIME win over LANG.
    SetLocale("fr_FR.UTF-8", "en_US.UTF-8", "en_US.UTF-8");
    EXPECT_EQ(FormatLongDateTime(when), fr);
    SetLocale("", "fr_FR.UTF-8", "en_US.UTF-8");
    EXPECT_EQ(FormatLongDateTime(when), fr);
    // LANG decides alone here, and neither the codeset and modifier after the name nor, in the
    // next call, their absence changes the language.
    SetLocale(nullptr, nullptr, "fr_FR.UTF-8@euro");
    EXPECT_EQ(FormatLongDateTime(when), fr);
    SetLocale(nullptr, nullptr, "fr_FR");
    EXPECT_EQ(FormatLongDateTime(when), fr);
    SetLocale("de_DE.UTF-8");
    EXPECT_EQ(FormatLongDateTime(when), "Montag, 21. Dezember 2026 10:00:00");
    // C, and POSIX below, name no language; both give the US English form.
    SetLocale("C");
    EXPECT_TRUE(
        IsEnglishLong(FormatLongDateTime(when), "Monday, December 21, 2026", "10:00:00", "AM"));
    SetLocale(nullptr, nullptr, "POSIX");
    EXPECT_TRUE(
        IsEnglishLong(FormatLongDateTime(when), "Monday, December 21, 2026", "10:00:00", "AM"));
}
