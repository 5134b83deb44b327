#include "base/read_write_lock.h"

#include "base/wide_literal.h"

namespace q17 {
namespace {

typedef void(WINAPI* SrwFunction)(PSRWLOCK);

struct SlimLockFunctions {
  bool available = false;
  SrwFunction initialize = nullptr;
  SrwFunction acquire_exclusive = nullptr;
  SrwFunction release_exclusive = nullptr;
  SrwFunction acquire_shared = nullptr;
  SrwFunction release_shared = nullptr;
};

HMODULE Kernel32Module() {
  // Loaded once and never freed.
  static const HMODULE module = LoadLibraryW(Q17_WIDE("Kernel32.dll"));
  return module;
}

SrwFunction Lookup(HMODULE module, const char* name) {
  return reinterpret_cast<SrwFunction>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

SlimLockFunctions LookUpSlimLockFunctions() {
  SlimLockFunctions functions;
  HMODULE module = Kernel32Module();
  if (module == nullptr) return functions;
  functions.initialize = Lookup(module, "InitializeSRWLock");
  functions.acquire_exclusive = Lookup(module, "AcquireSRWLockExclusive");
  functions.release_exclusive = Lookup(module, "ReleaseSRWLockExclusive");
  functions.acquire_shared = Lookup(module, "AcquireSRWLockShared");
  functions.release_shared = Lookup(module, "ReleaseSRWLockShared");
  functions.available = functions.initialize && functions.acquire_exclusive &&
                        functions.release_exclusive && functions.acquire_shared &&
                        functions.release_shared;
  return functions;
}

// The one-time lookup: a function-local static, so a caller that arrives while the first
// lookup runs waits for it and gets the same answer; it is never recomputed.
const SlimLockFunctions& SlimLocks() {
  static const SlimLockFunctions functions = LookUpSlimLockFunctions();
  return functions;
}

}  // namespace

ReadWriteLock::ReadWriteLock() { SlimLocks().initialize(&_lock); }
ReadWriteLock::~ReadWriteLock() = default;
void ReadWriteLock::LockExclusive() { SlimLocks().acquire_exclusive(&_lock); }
void ReadWriteLock::UnlockExclusive() { SlimLocks().release_exclusive(&_lock); }
void ReadWriteLock::LockShared() { SlimLocks().acquire_shared(&_lock); }
void ReadWriteLock::UnlockShared() { SlimLocks().release_shared(&_lock); }

ReadWriteLock* CreateReadWriteLock() {
  if (!SlimLocks().available) return nullptr;
  return new ReadWriteLock();
}

}  // namespace q17
