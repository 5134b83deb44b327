#include "base/critical_section_lock.h"

namespace q17 {

CriticalSectionLock::CriticalSectionLock() { InitializeCriticalSection(&_section); }
CriticalSectionLock::~CriticalSectionLock() { DeleteCriticalSection(&_section); }

ScopedCriticalSection::ScopedCriticalSection(CriticalSectionLock* lock) : _lock(lock) {
  EnterCriticalSection(&_lock->_section);
}
ScopedCriticalSection::~ScopedCriticalSection() { LeaveCriticalSection(&_lock->_section); }

}  // namespace q17
