// A scoped holder of a process-wide 32-bit lock word (0 free, 1 held) that yields between
// attempts. Not re-entrant; for holds of a few instructions.
#pragma once

#include <atomic>
#include <cstdint>

namespace q17 {

class GlobalSpinLock {
 public:
  explicit GlobalSpinLock(std::atomic<int32_t>* word);
  ~GlobalSpinLock();
  GlobalSpinLock(const GlobalSpinLock&) = delete;
  GlobalSpinLock& operator=(const GlobalSpinLock&) = delete;

 private:
  std::atomic<int32_t>* _word;
};

}  // namespace q17
