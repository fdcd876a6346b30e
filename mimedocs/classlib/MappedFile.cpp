#include "classlib/MappedFile.h"

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdint>
#include <mutex>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace mimedocs {

namespace {

// The mappings the handler knows. A slot is claimed with `used`; `start` is set last and
// cleared first, so the handler never pairs one mapping's start with another's size.
struct Slot {
    std::atomic<bool> used{false};
    std::atomic<std::uintptr_t> start{0};
    std::atomic<std::size_t> size{0};
    std::atomic<bool> lost{false};
    // The file, kept open to tell whether it is still as long as the mapping.
    int fd = -1;
};

// Each thread that works on a message holds a mapping or two at most.
constexpr std::size_t kSlots = 256;
Slot g_slots[kSlots];
std::uintptr_t g_pageSize = 4096;
struct sigaction g_previous {};

Slot* SlotOf(std::uintptr_t address)
{
    for (Slot& slot : g_slots) {
        const std::uintptr_t start = slot.start.load(std::memory_order_acquire);
        if (start != 0 && address >= start &&
            address - start < slot.size.load(std::memory_order_acquire))
            return &slot;
    }
    return nullptr;
}

void OnBusError(int, siginfo_t* info, void*)
{
    const auto address = reinterpret_cast<std::uintptr_t>(info->si_addr);
    if (Slot* slot = SlotOf(address)) {
        const std::uintptr_t page = address & ~(g_pageSize - 1);
        const std::uintptr_t end =
            (slot->start.load() + slot->size.load() + g_pageSize - 1) & ~(g_pageSize - 1);
        // mmap is a plain system call on Linux, safe in a handler.
        if (::mmap(reinterpret_cast<void*>(page), end - page, PROT_READ,
                   MAP_FIXED | MAP_PRIVATE | MAP_ANONYMOUS, -1, 0) != MAP_FAILED) {
            slot->lost.store(true);
            return;
        }
    }
    // Not ours: the fault comes again on return, to the action that was there before.
    ::sigaction(SIGBUS, &g_previous, nullptr);
}

void InstallHandler()
{
    static std::once_flag once;
    std::call_once(once, [] {
        g_pageSize = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
        struct sigaction action {};
        action.sa_sigaction = OnBusError;
        action.sa_flags = SA_SIGINFO | SA_NODEFER;
        sigemptyset(&action.sa_mask);
        ::sigaction(SIGBUS, &action, &g_previous);
    });
}

Slot* Claim()
{
    for (Slot& slot : g_slots) {
        bool expected = false;
        if (slot.used.compare_exchange_strong(expected, true))
            return &slot;
    }
    return nullptr;
}

void Unmap(char* bytes, std::size_t size) noexcept
{
    const auto start = reinterpret_cast<std::uintptr_t>(bytes);
    for (Slot& slot : g_slots) {
        if (slot.start.load() == start && slot.used.load()) {
            slot.start.store(0, std::memory_order_release);
            slot.size.store(0);
            slot.lost.store(false);
            ::close(slot.fd);
            slot.fd = -1;
            slot.used.store(false);
            break;
        }
    }
    ::munmap(bytes, size);
}

}  // namespace

LargeBytes MapReadOnly(int fd, std::size_t size)
{
    InstallHandler();
    Slot* const slot = Claim();
    if (slot == nullptr)
        return nullptr;
    slot->fd = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    void* const map =
        slot->fd < 0 ? MAP_FAILED : ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    if (map == MAP_FAILED) {
        if (slot->fd >= 0)
            ::close(slot->fd);
        slot->fd = -1;
        slot->used.store(false);
        return nullptr;
    }
    slot->size.store(size, std::memory_order_release);
    slot->start.store(reinterpret_cast<std::uintptr_t>(map), std::memory_order_release);
    return LargeBytes(static_cast<char*>(map), LargeBytesDeleter(size, Unmap));
}

void ReleaseMappedPages(const char* begin, const char* end) noexcept
{
    const auto first = reinterpret_cast<std::uintptr_t>(begin);
    const Slot* const slot = SlotOf(first);
    if (slot == nullptr || end <= begin)
        return;
    const std::uintptr_t start = slot->start.load();
    const std::uintptr_t stop =
        std::min(reinterpret_cast<std::uintptr_t>(end), start + slot->size.load());
    const std::uintptr_t from = (first + g_pageSize - 1) & ~(g_pageSize - 1);
    const std::uintptr_t to = stop & ~(g_pageSize - 1);
    if (from < to)
        ::madvise(reinterpret_cast<void*>(from), to - from, MADV_DONTNEED);
}

bool MappingIntact(const char* data)
{
    const Slot* const slot = SlotOf(reinterpret_cast<std::uintptr_t>(data));
    if (slot == nullptr)
        return true;
    // A file cut inside a page reads as zeros there without a fault: its length tells.
    struct stat st {};
    return !slot->lost.load() && ::fstat(slot->fd, &st) == 0 &&
           static_cast<std::uintmax_t>(st.st_size) >= slot->size.load();
}

}  // namespace mimedocs
