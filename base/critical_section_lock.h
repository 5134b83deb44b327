// A re-entrant mutual-exclusion lock over a Windows critical section, and its scoped holder.
#pragma once

#include <windows.h>

namespace q17 {

class CriticalSectionLock {
 public:
  CriticalSectionLock();
  ~CriticalSectionLock();
  CriticalSectionLock(const CriticalSectionLock&) = delete;
  CriticalSectionLock& operator=(const CriticalSectionLock&) = delete;

 private:
  friend class ScopedCriticalSection;
  CRITICAL_SECTION _section;
};

// Holds the lock from the end of construction to the start of destruction.
class ScopedCriticalSection {
 public:
  explicit ScopedCriticalSection(CriticalSectionLock* lock);
  ~ScopedCriticalSection();
  ScopedCriticalSection(const ScopedCriticalSection&) = delete;
  ScopedCriticalSection& operator=(const ScopedCriticalSection&) = delete;

 private:
  CriticalSectionLock* _lock;
};

}  // namespace q17
