// Date and time services: the DateTime type, date and time encoding, the local offset from
// the system's time-zone rules, and the user's long date and time formats (ICU).
#pragma once

#include <string>

namespace mimedocs {

// Days since 30 December 1899 at midnight; the time of day is the fraction (6 h = 0.25).
// Earlier instants count straight on below zero: -0.75 is 29 December 1899, 06:00.
// Interface: see docs/architecture.md, "Names and texts that are part of the interface".
using DateTime = double;

// EConvertError "Argument incorrect pour l'encodage de date" for a day of 0, a day past the
// end of its month (Gregorian leap years), a month outside 1..12 or a year outside 1..9999.
DateTime EncodeDate(int year, int month, int day);
// EConvertError "Argument incorrect pour l'encodage d'heure" for hour >= 24, minute or
// second >= 60, millisecond >= 1000.
DateTime EncodeTime(int hour, int minute, int second, int millisecond);

// Minutes to add to UTC to get local time at the instant `utc`, daylight saving included,
// from the C library's time-zone rules (TZ, else the system zone).
int LocalOffsetMinutes(DateTime utc);

// `local` in the user's long date format, one space, and the user's long time format
// ("dddddd tt"): ICU's full date style and medium time style of the user's locale, the
// first set of LC_ALL, LC_TIME and LANG. UTF-8.
std::string FormatLongDateTime(DateTime local);

}  // namespace mimedocs
