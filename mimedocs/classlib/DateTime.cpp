#include "classlib/DateTime.h"

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <memory>
#include <string_view>

#include <unicode/datefmt.h>
#include <unicode/gregocal.h>
#include <unicode/locid.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include "classlib/Errors.h"

namespace mimedocs {

namespace {

constexpr double kSecondsPerDay = 86400.0;
constexpr double kMillisecondsPerDay = 86400000.0;

// 1970-01-01, the epoch of time_t and of ICU's UDate, as a DateTime.
constexpr double kUnixEpoch = 25569.0;

// The first non-empty of LC_ALL, LC_TIME and LANG, as an ICU locale name: the codeset
// (".UTF-8") and the modifier ("@euro") are not part of it.
std::string UserLocaleName()
{
    for (const char* name : {"LC_ALL", "LC_TIME", "LANG"}) {
        const char* value = std::getenv(name);
        if (value == nullptr || *value == '\0')
            continue;
        std::string_view locale = value;
        locale = locale.substr(0, locale.find_first_of(".@"));
        // The POSIX locale's formats are the American English ones without extras.
        if (locale == "C" || locale == "POSIX" || locale.empty())
            return "en_US_POSIX";
        return std::string(locale);
    }
    return {};
}

void CheckIcu(UErrorCode status)
{
    if (U_FAILURE(status))
        throw Exception(std::string("ICU: ") + u_errorName(status));
}

// Formats in GMT, since the value is already the local wall time, and with the Gregorian
// rules for every year, as EncodeDate counts them.
void UseGregorianGmt(icu::DateFormat& format)
{
    UErrorCode status = U_ZERO_ERROR;
    auto calendar = std::make_unique<icu::GregorianCalendar>(*icu::TimeZone::getGMT(), status);
    CheckIcu(status);
    calendar->setGregorianChange(-std::numeric_limits<double>::max(), status);
    CheckIcu(status);
    format.adoptCalendar(calendar.release());
}

std::string FormatWithIcu(icu::DateFormat& format, UDate when)
{
    icu::UnicodeString text;
    format.format(when, text);
    std::string out;
    text.toUTF8String(out);
    return out;
}

// Making ICU's formatters costs some 100 microseconds, formatting with them next to nothing:
// a header of many Date lines must not pay the first for each line. They are kept for the
// locale they were made for.
struct LongFormats {
    std::string localeName;
    std::unique_ptr<icu::DateFormat> date;
    std::unique_ptr<icu::DateFormat> time;
};

LongFormats& LongFormatsFor(const std::string& name)
{
    thread_local LongFormats formats;
    if (formats.date && formats.localeName == name)
        return formats;
    const icu::Locale locale = name.empty() ? icu::Locale::getDefault() : icu::Locale(name.c_str());
    std::unique_ptr<icu::DateFormat> date(
        icu::DateFormat::createDateInstance(icu::DateFormat::kFull, locale));
    std::unique_ptr<icu::DateFormat> time(
        icu::DateFormat::createTimeInstance(icu::DateFormat::kMedium, locale));
    if (!date || !time)
        throw Exception("ICU: no date format for locale " + name);
    UseGregorianGmt(*date);
    UseGregorianGmt(*time);
    formats = {name, std::move(date), std::move(time)};
    return formats;
}

}  // namespace

DateTime EncodeDate(int year, int month, int day)
{
    // The bounds go first: chrono keeps a month or a day in a byte.
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > 31)
        throw EConvertError(std::string(kDateEncodeError));
    const std::chrono::year_month_day date{std::chrono::year{year},
                                           std::chrono::month{static_cast<unsigned>(month)},
                                           std::chrono::day{static_cast<unsigned>(day)}};
    if (!date.ok())
        throw EConvertError(std::string(kDateEncodeError));
    // chrono's civil calendar is the proleptic Gregorian one, counted from 1970-01-01.
    return kUnixEpoch + std::chrono::sys_days(date).time_since_epoch().count();
}

DateTime EncodeTime(int hour, int minute, int second, int millisecond)
{
    if (hour < 0 || hour >= 24 || minute < 0 || minute >= 60 || second < 0 || second >= 60 ||
        millisecond < 0 || millisecond >= 1000)
        throw EConvertError(std::string(kTimeEncodeError));
    return (((hour * 60 + minute) * 60 + second) * 1000 + millisecond) / kMillisecondsPerDay;
}

int LocalOffsetMinutes(DateTime utc)
{
    // Beyond about 27000 years either way time_t and struct tm stop being meaningful; such an
    // instant has no local rule to speak of and counts as UTC.
    constexpr double kMaxDays = 1e7;
    if (!std::isfinite(utc) || std::fabs(utc - kUnixEpoch) > kMaxDays)
        return 0;
    const std::time_t instant =
        static_cast<std::time_t>(std::llround((utc - kUnixEpoch) * kSecondsPerDay));
    tzset();
    std::tm local{};
    if (localtime_r(&instant, &local) == nullptr)
        return 0;
    return static_cast<int>(local.tm_gmtoff / 60);
}

std::string FormatLongDateTime(DateTime local)
{
    LongFormats& formats = LongFormatsFor(UserLocaleName());
    const UDate when = std::round((local - kUnixEpoch) * kMillisecondsPerDay);
    return FormatWithIcu(*formats.date, when) + " " + FormatWithIcu(*formats.time, when);
}

}  // namespace mimedocs
