// Fresh memory costs most of its first touch in the kernel, which finds and zeroes each page
// as it is first written; on a virtual machine, all the more. A large buffer about to be filled
// from its start can have that done on another thread while the writer works.
#pragma once

#include <atomic>
#include <cstddef>
#include <thread>

namespace mimedocs {

// Below this a thread costs about what it saves.
inline constexpr std::size_t kPagesAheadMinimum = std::size_t{8} << 20;

// Makes the pages of [data, data + size) present, a mebibyte at a time from the front, on a
// thread of its own, until they all are or the object is destroyed (which waits for the
// thread). Contents are never changed: a page the writer reached first is left as it is. The
// memory must stay allocated while the object lives. Where the system cannot do it, nothing
// happens.
class PagesAhead {
public:
    PagesAhead(void* data, std::size_t size);
    ~PagesAhead();
    PagesAhead(const PagesAhead&) = delete;
    PagesAhead& operator=(const PagesAhead&) = delete;

private:
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

}  // namespace mimedocs
