#pragma once

// What the processor runs beyond the build's baseline, asked once per
// program: the code that has a wider way chooses it by these, and keeps the
// baseline way for every other processor.
#if defined(__x86_64__) && defined(__GNUC__)
inline const bool CpuHasAvx2 = __builtin_cpu_supports("avx2");
// AVX-512 with byte and word lanes.
inline const bool CpuHasAvx512Bw = __builtin_cpu_supports("avx512bw");
// The same on 256-bit vectors too, with the compression of byte lanes, and
// BMI2, whose bit deposits say which bytes the compression keeps.
inline const bool CpuHasAvx512Vbmi2 = CpuHasAvx512Bw && __builtin_cpu_supports("avx512vl")
                                      && __builtin_cpu_supports("avx512vbmi2") && __builtin_cpu_supports("bmi2");
#endif
