#include "base/memory/aligned_malloc.h"

#include <cstdint>
#include <cstdlib>

#include "base/fatal_check.h"

namespace q17 {

void* AlignedMalloc(size_t size, size_t alignment) {
  if (size == 0) return nullptr;
  if (alignment == 0 || (alignment & (alignment - 1)) != 0) return nullptr;

  // A request whose padded size does not fit in size_t cannot be met; it is heap exhaustion,
  // never a short block.
  const size_t overhead = alignment - 1 + sizeof(void*);
  void* block = size <= SIZE_MAX - overhead ? std::malloc(size + overhead) : nullptr;
  if (block == nullptr) {
    static const CheckArgType kCodes[] = {CheckArgType::CString, CheckArgType::End};
    FatalCheckFailure("../../base/memory/aligned_malloc", 66, "memory_pointer", kCodes,
                      "Couldn't allocate memory in AlignedMalloc");
  }
  const uintptr_t start = reinterpret_cast<uintptr_t>(block) + sizeof(void*);
  const uintptr_t aligned = (start + alignment - 1) & ~(static_cast<uintptr_t>(alignment) - 1);
  reinterpret_cast<void**>(aligned)[-1] = block;
  return reinterpret_cast<void*>(aligned);
}

void AlignedRelease(void* pointer) {
  if (pointer == nullptr) return;
  std::free(static_cast<void**>(pointer)[-1]);
}

}  // namespace q17
