#include "classlib/DateTime.h"

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <memory>
#include <string_view>

#include "classlib/Errors.h"
#include "classlib/Icu.h"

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
        throw Exception(std::string("ICU: ") + IcuCommonLibrary().uErrorName(status));
}

struct FormatCloser {
    void operator()(UDateFormat* format) const { IcuI18nLibrary().udatClose(format); }
};
using DateFormat = std::unique_ptr<UDateFormat, FormatCloser>;

struct CalendarCloser {
    void operator()(UCalendar* calendar) const { IcuI18nLibrary().ucalClose(calendar); }
};

// One of the long formats of the locale `name` (empty: ICU's default locale). It formats in
// GMT, since the value is already the local wall time, and with the Gregorian rules for every
// year, as EncodeDate counts them.
DateFormat OpenGregorianGmt(UDateFormatStyle timeStyle, UDateFormatStyle dateStyle,
                            const std::string& name)
{
    const IcuI18n& icu = IcuI18nLibrary();
    const char* const locale = name.empty() ? nullptr : name.c_str();
    UErrorCode status = U_ZERO_ERROR;
    DateFormat format(icu.udatOpen(timeStyle, dateStyle, locale, u"GMT", -1, nullptr, 0, &status));
    if (!format || U_FAILURE(status))
        throw Exception("ICU: no date format for locale " + name);
    const std::unique_ptr<UCalendar, CalendarCloser> calendar(
        icu.ucalOpen(u"GMT", -1, locale, UCAL_GREGORIAN, &status));
    CheckIcu(status);
    icu.ucalSetGregorianChange(calendar.get(), -std::numeric_limits<double>::max(), &status);
    CheckIcu(status);
    icu.udatSetCalendar(format.get(), calendar.get());
    return format;
}

std::string FormatWithIcu(const UDateFormat* format, UDate when)
{
    UChar units[128];
    std::u16string longer;
    UChar* text = units;
    UErrorCode status = U_ZERO_ERROR;
    int32_t length = IcuI18nLibrary().udatFormat(format, when, units, 128, nullptr, &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
        longer.resize(static_cast<std::size_t>(length));
        status = U_ZERO_ERROR;
        length = IcuI18nLibrary().udatFormat(format, when, longer.data(), length, nullptr, &status);
        text = longer.data();
    }
    CheckIcu(status);
    // A UTF-16 unit takes at most three bytes in UTF-8 (a surrogate pair four, for two units).
    std::string out(3 * static_cast<std::size_t>(length), '\0');
    int32_t size = 0;
    IcuCommonLibrary().uStrToUtf8(out.data(), static_cast<int32_t>(out.size()), &size, text, length,
                                  &status);
    CheckIcu(status);
    out.resize(static_cast<std::size_t>(size));
    return out;
}

// Making ICU's formatters costs some 100 microseconds, formatting with them next to nothing:
// a header of many Date lines must not pay the first for each line. They are kept for the
// locale they were made for.
struct LongFormats {
    std::string localeName;
    DateFormat date;
    DateFormat time;
};

LongFormats& LongFormatsFor(const std::string& name)
{
    thread_local LongFormats formats;
    if (formats.date && formats.localeName == name)
        return formats;
    DateFormat date = OpenGregorianGmt(UDAT_NONE, UDAT_FULL, name);
    DateFormat time = OpenGregorianGmt(UDAT_MEDIUM, UDAT_NONE, name);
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
    return FormatWithIcu(formats.date.get(), when) + " " + FormatWithIcu(formats.time.get(), when);
}

}  // namespace mimedocs
