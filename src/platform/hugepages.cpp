/*
 * Advises Linux to use huge pages for the 2 MiB blocks lying wholly inside a buffer, and does
 * nothing on other systems.
 */
#include "platform/hugepages.h"

#include <cstdint>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace memory {

void preferHugePages(const void *data, std::size_t size) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    constexpr std::uintptr_t hugePage = std::uintptr_t(2) << 20;
    const auto start = reinterpret_cast<std::uintptr_t>(data);
    // Start rounds up, end rounds down: bytes 3 MiB to 9 MiB give 4 to 8 MiB.
    const std::uintptr_t first = (start + hugePage - 1) & ~(hugePage - 1);
    const std::uintptr_t end = (start + size) & ~(hugePage - 1);
    if (data == nullptr || end <= first) return;
    // Advice only: EINVAL where huge pages are switched off changes nothing.
    madvise(reinterpret_cast<void *>(first), end - first, MADV_HUGEPAGE);
#else
    (void)data;
    (void)size;
#endif
}

} // namespace memory
