#include "base/trace_hooks.h"

namespace q17 {
namespace {

// Nothing in the library sets these; they are only read.
TraceCategoryHook g_category_hook = nullptr;
TraceEventHook g_event_hook = nullptr;
const unsigned char kDisabled = 0;

}  // namespace

const unsigned char* QueryTraceCategory(const char* category) {
  return g_category_hook != nullptr ? g_category_hook(category) : &kDisabled;
}

void EmitTraceEvent(char phase, const unsigned char* category_enabled, const char* name, uint64_t id,
                    int32_t num_args, const char** arg_names, const unsigned char* arg_types,
                    const uint64_t* arg_values, unsigned char flags) {
  if (g_event_hook == nullptr) return;
  g_event_hook(phase, category_enabled, name, id, num_args, arg_names, arg_types, arg_values, flags);
}

}  // namespace q17
