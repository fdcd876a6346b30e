#include "dates/MailDate.h"
// STUB: to be written.
namespace mimedocs {
std::string FormatMailDate(std::string_view text) { return std::string(text); }
DateTime ParseMailDate(std::string_view) { return 0; }
DateTime MailDateToLocal(std::uint16_t, std::uint16_t, std::uint16_t, std::uint16_t, std::uint16_t, std::uint16_t, int) { return 0; }
}
