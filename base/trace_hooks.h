// Trace hooks through which the frame intake would report a trace span. No hook is installed in
// the library, so every category reads as disabled and no event is emitted.
#pragma once

#include <cstdint>

namespace q17 {

typedef const unsigned char* (*TraceCategoryHook)(const char* category);
typedef void (*TraceEventHook)(char phase, const unsigned char* category_enabled, const char* name,
                               uint64_t id, int32_t num_args, const char** arg_names,
                               const unsigned char* arg_types, const uint64_t* arg_values,
                               unsigned char flags);

// A pointer to the category's enabled flag (non-zero when enabled).
const unsigned char* QueryTraceCategory(const char* category);

void EmitTraceEvent(char phase, const unsigned char* category_enabled, const char* name, uint64_t id,
                    int32_t num_args, const char** arg_names, const unsigned char* arg_types,
                    const uint64_t* arg_values, unsigned char flags);

}  // namespace q17
