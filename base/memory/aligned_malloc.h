// Heap blocks aligned to a power of two, for the converter's vector code.
#pragma once

#include <cstddef>

namespace q17 {

// Null for size 0 or an alignment that is not a power of two. Heap exhaustion is fatal.
void* AlignedMalloc(size_t size, size_t alignment);
// Frees a block from AlignedMalloc; nothing for null.
void AlignedRelease(void* pointer);

}  // namespace q17
