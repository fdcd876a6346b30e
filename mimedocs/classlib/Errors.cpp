/*
 * The exception constructors finish their message before the base class receives it, putting an
 * index or file name into a fixed pattern where one is needed.
 */
#include "classlib/Errors.h"

namespace mimedocs {

namespace {

// Puts `arg` in place of the first printf-style directive of `pattern`.
std::string Substitute(std::string_view pattern, std::string_view arg)
{
    std::string out(pattern);
    const auto at = out.find('%');
    // A directive counts as exactly two characters: "%d" goes whole, "%5d" would leave its "d",
    // and a "%" ending the pattern stays.
    if (at != std::string::npos && at + 1 < out.size())
        out.replace(at, 2, arg);
    return out;
}

}  // namespace

EStringListError::EStringListError(int index)
    : Exception(Substitute(kListIndexError, std::to_string(index)))
{}

EFOpenError::EFOpenError(std::string_view fileName)
    : Exception(Substitute(kFileOpenError, fileName))
{}

EFCreateError::EFCreateError(std::string_view fileName)
    : Exception(Substitute(kFileCreateError, fileName))
{}

EWriteError::EWriteError() : Exception(std::string(kStreamWriteError)) {}

}  // namespace mimedocs
