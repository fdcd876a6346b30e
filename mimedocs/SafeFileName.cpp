#include "SafeFileName.h"
// STUB: to be written.
namespace mimedocs {
std::string SafeFileName(std::string_view fileName) { return std::string(fileName); }
}
