/*
 * Asks the compiler's runtime which instruction sets the processor supports; with other compilers
 * or targets every flag stays false and callers keep to plain code.
 */
#include "base/cpu_features.h"

namespace kdk {

CpuFeatures read_cpu_features() {
  CpuFeatures features;
#if (defined(__GNUC__) || defined(__clang__)) && defined(__x86_64__)
  __builtin_cpu_init();
  features.ssse3 = __builtin_cpu_supports("ssse3");
  features.bmi2 = __builtin_cpu_supports("bmi2");
  features.avx512bw = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw");
  features.avx512vbmi2 = features.avx512bw && __builtin_cpu_supports("avx512vbmi2");
#endif
  return features;
}

}  // namespace kdk
