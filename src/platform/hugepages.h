#pragma once

#include <cstddef>

namespace memory {

// Asks the kernel to back a large, freshly made buffer with huge pages where it offers them on
// request. Each 4 KiB page is otherwise a trap into the kernel the first time it is touched:
// filling tens of megabytes at start-up costs tens of thousands of those, which in a virtual
// machine adds up to hundreds of milliseconds. Only the whole huge pages inside the buffer are
// affected; small buffers, other systems and a refusal leave everything as it was.
void preferHugePages(const void *data, std::size_t size);

} // namespace memory
