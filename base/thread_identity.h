// The calling thread's identifier and its debugger-visible name.
#pragma once

#include <cstdint>

namespace q17 {

uint32_t CurrentThreadIdentifier();

// Names the calling thread for an attached debugger through the thread-name exception; returns
// normally with and without a debugger. The caller keeps ownership of the name.
void NameCurrentThread(const char* name);

}  // namespace q17
