#pragma once

namespace memory {

// Called first thing in main(), before any other thread starts. Large blocks (decoded covers,
// the catalog file's bytes, the search texts) are then always mapped on their own and handed
// back to the system when freed. The allocator would otherwise raise that bound to the size of
// the largest block freed so far (the catalog file, tens of megabytes), after which every
// freed picture and buffer below it stays in the heap as holes the process keeps.
void keepLargeBlocksApart();

} // namespace memory
