// Files mapped read-only into memory, and what keeps a file that shrinks while it is mapped
// from crashing the program.
//
// Reading a page of a mapping that lies past its file's end raises SIGBUS: another program
// may truncate the file at any time. The handler installed here knows every mapping made
// through it. For a fault inside one, it puts zero pages in place of the rest of that mapping
// and marks it lost, so the read goes on and sees zeros; the mapping's owner asks
// MappingIntact() once it has read what it needs and reports the file as unreadable. (The
// part of a page past the new end reads as zeros without a fault, so the file's length is
// asked too.) No code
// is jumped over, so no destructor is skipped and no state is left half changed. A fault
// anywhere else is left to the action that was there before.
#pragma once

#include <cstddef>

#include "classlib/HugePages.h"

namespace mimedocs {

// Files this long or longer are worth mapping: below it one read costs less than a mapping
// and its page faults.
inline constexpr std::size_t kMapMinimum = std::size_t{256} << 10;

// The first `size` bytes (more than 0) of the regular file open at `fd`, mapped read-only
// and guarded as above; the descriptor may be closed afterwards (the mapping keeps a copy). Null
// when the file cannot be mapped (the caller reads it instead).
LargeBytes MapReadOnly(int fd, std::size_t size);

// Gives back the whole pages of [begin, end) that lie in a mapping made by MapReadOnly, for a
// reader done with them for now (text decoded out of it): read again, they come back from
// the file. Other memory is left alone.
void ReleaseMappedPages(const char* begin, const char* end) noexcept;

// False once the file behind the mapping that holds `data` is shorter than the mapping, or a
// read of the mapping found it so; true for memory that is not such a mapping.
bool MappingIntact(const char* data);

}  // namespace mimedocs
