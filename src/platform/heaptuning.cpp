#include "platform/heaptuning.h"

#include <cstdlib> // defines __GLIBC__ where it applies

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace memory {

void keepLargeBlocksApart() {
#if defined(__GLIBC__)
    // The allocator's own starting bound; setting it at all stops it from moving.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
#endif
}

} // namespace memory
