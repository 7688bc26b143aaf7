// The processor's instruction sets that the byte scanners' fast paths use,
// read once, the first time they are asked for. Every fast path asks here, so
// the choice between a kernel and its plain twin is made in one place.
#pragma once

namespace kdk {

struct CpuFeatures {
  bool ssse3 = false;        // byte shuffles (the checksum's counted characters)
  bool bmi2 = false;         // the checksum's paired loop
  bool avx512bw = false;     // 64-byte token marks and plain-byte tests
  bool avx512vbmi2 = false;  // byte compress (with avx512bw)
};

CpuFeatures read_cpu_features();

// Inline, so that a fast path called per column pays only the guard's test.
inline const CpuFeatures& cpu_features() {
  static const CpuFeatures features = read_cpu_features();
  return features;
}

}  // namespace kdk
