// Calls one slot of an object's virtual table the way a host compiled by another compiler does:
// it knows only the slot number and the operation's signature, not the library's declaration.
#pragma once

namespace q17 {

template <typename Result, typename... Args>
Result CallSlot(void* object, int slot, Args... args) {
  using Function = Result (*)(void*, Args...);
  void* const* table = *static_cast<void* const* const*>(object);
  return reinterpret_cast<Function>(table[slot])(object, args...);
}

}  // namespace q17
