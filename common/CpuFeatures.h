#pragma once

// Whether the processor runs AVX2 code, asked once per program: the scans
// that have an AVX2 way choose it by this, and keep the build's baseline
// way for every other processor.
#if defined(__x86_64__) && defined(__GNUC__)
inline const bool CpuHasAvx2 = __builtin_cpu_supports("avx2");
#endif
