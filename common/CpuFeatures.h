#pragma once

// What the processor runs beyond the build's baseline, asked once per
// program: the code that has a wider way chooses it by these, and keeps the
// baseline way for every other processor.
#if defined(__x86_64__) && defined(__GNUC__)
inline const bool CpuHasAvx2 = __builtin_cpu_supports("avx2");
// AVX-512 with byte and word lanes, on 256-bit vectors too.
inline const bool CpuHasAvx512BwVl = __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vl");
#endif
