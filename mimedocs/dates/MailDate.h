// The Date header field: reading it, moving it to local time, formatting it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "classlib/DateTime.h"

namespace mimedocs {

// Empty for an empty text, otherwise ParseMailDate(text) in the user's long date and time
// formats. Raises EConvertError when the text does not give a valid date and time.
// Interface: see docs/architecture.md, "Names and texts that are part of the interface".
std::string FormatMailDate(std::string_view text);

DateTime ParseMailDate(std::string_view text);
// None for an empty text, otherwise ParseMailDate(text): the local time a Date field stands
// for, formatted or not.
std::optional<DateTime> MailDateOf(std::string_view text);

// The message's wall time in zone `zone` (hhmm, signed) as local time.
DateTime MailDateToLocal(std::uint16_t year, std::uint16_t month, std::uint16_t day,
                         std::uint16_t hour, std::uint16_t minute, std::uint16_t second, int zone);

}  // namespace mimedocs
