#include "base/global_spin_lock.h"

#include <windows.h>

namespace q17 {

GlobalSpinLock::GlobalSpinLock(std::atomic<int32_t>* word) : _word(word) {
  int32_t expected = 0;
  while (!_word->compare_exchange_strong(expected, 1, std::memory_order_acquire,
                                         std::memory_order_relaxed)) {
    expected = 0;
    Sleep(0);  // give up the rest of the time slice
  }
}

GlobalSpinLock::~GlobalSpinLock() {
  int32_t expected = 1;
  _word->compare_exchange_strong(expected, 0, std::memory_order_release, std::memory_order_relaxed);
}

}  // namespace q17
