#pragma once

// What the processor runs beyond the build's baseline, asked once per
// program: the code that has a wider way chooses it by these, and keeps the
// baseline way for every other processor.
//
// The C library has asked the processor already, before main, and says which
// features the system lets a program use (the registers' state saved on a
// switch, nothing turned off by its tunables). The compiler's own query would
// ask again at start-up: each CPUID instruction is a trap in a virtual
// machine, and its dozen of them cost every run of every program about
// 0.1 ms.
#if defined(__x86_64__) && defined(__GNUC__)
// The C library's header is written in C's terms; in strict C++ clang's
// <stdbool.h> leaves C's _Bool unnamed, so it is named for this one header.
#if !defined(_Bool)
#define _Bool bool
#define QENTRA_NAMED_C_BOOL
#endif
#include <sys/platform/x86.h>
#if defined(QENTRA_NAMED_C_BOOL)
#undef _Bool
#undef QENTRA_NAMED_C_BOOL
#endif

inline const bool CpuHasAvx2 = CPU_FEATURE_ACTIVE(AVX2);
// AVX-512 with byte and word lanes.
inline const bool CpuHasAvx512Bw = CPU_FEATURE_ACTIVE(AVX512BW);
// The same on 256-bit vectors too, with the compression of byte lanes, and
// BMI2, whose bit deposits say which bytes the compression keeps.
inline const bool CpuHasAvx512Vbmi2 = CpuHasAvx512Bw && CPU_FEATURE_ACTIVE(AVX512VL)
                                      && CPU_FEATURE_ACTIVE(AVX512_VBMI2) && CPU_FEATURE_ACTIVE(BMI2);
#endif
