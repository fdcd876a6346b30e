#include "classlib/DateTime.h"
// STUB: to be written.
namespace mimedocs {
DateTime EncodeDate(int, int, int) { return 0; }
DateTime EncodeTime(int, int, int, int) { return 0; }
int LocalOffsetMinutes(DateTime) { return 0; }
std::string FormatLongDateTime(DateTime) { return {}; }
}
