// A reader-writer lock over the system's slim reader-writer lock, whose functions are looked up
// at run time. Neither re-entrant nor upgradable.
#pragma once

#include <windows.h>

namespace q17 {

// The slot order of this class is fixed.
class ReadWriteLock {
 public:
  virtual ~ReadWriteLock();
  virtual void LockExclusive();
  virtual void UnlockExclusive();
  virtual void LockShared();
  virtual void UnlockShared();

 private:
  friend ReadWriteLock* CreateReadWriteLock();
  ReadWriteLock();
  SRWLOCK _lock;
};

// A new lock owned by the caller, or null when the slim reader-writer functions are not all
// available (decided once per process).
ReadWriteLock* CreateReadWriteLock();

// Scoped holders; the lock may be null only where the caller has checked it.
class ScopedSharedLock {
 public:
  explicit ScopedSharedLock(ReadWriteLock* lock) : _lock(lock) { _lock->LockShared(); }
  ~ScopedSharedLock() { _lock->UnlockShared(); }
  ScopedSharedLock(const ScopedSharedLock&) = delete;
  ScopedSharedLock& operator=(const ScopedSharedLock&) = delete;

 private:
  ReadWriteLock* _lock;
};

class ScopedExclusiveLock {
 public:
  explicit ScopedExclusiveLock(ReadWriteLock* lock) : _lock(lock) { _lock->LockExclusive(); }
  ~ScopedExclusiveLock() { _lock->UnlockExclusive(); }
  ScopedExclusiveLock(const ScopedExclusiveLock&) = delete;
  ScopedExclusiveLock& operator=(const ScopedExclusiveLock&) = delete;

 private:
  ReadWriteLock* _lock;
};

}  // namespace q17
