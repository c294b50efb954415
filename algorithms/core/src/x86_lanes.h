#pragma once
// Loops written by hand for x86-64 vector lanes are made with gcc's target
// attribute and chosen at run time; clang (the sanitizer build) keeps the
// scalar course.

#if defined(__x86_64__) && !defined(__clang__)
#include <immintrin.h>
#define VARNOK_X86_HAND_LANES 1

namespace algo::detail {

inline bool cpu_has_avx2() {
    static const bool yes = [] {
        __builtin_cpu_init();
        return bool(__builtin_cpu_supports("avx2"));
    }();
    return yes;
}

inline bool cpu_has_avx512() {
    static const bool yes = [] {
        __builtin_cpu_init();
        return bool(__builtin_cpu_supports("avx512f"));
    }();
    return yes;
}

// Byte permutations over two registers (with the 512-bit lanes' byte forms).
inline bool cpu_has_avx512vbmi() {
    static const bool yes = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
               __builtin_cpu_supports("avx512vbmi");
    }();
    return yes;
}

inline bool cpu_has_popcnt() {
    static const bool yes = [] {
        __builtin_cpu_init();
        return bool(__builtin_cpu_supports("popcnt"));
    }();
    return yes;
}

// The byte permutations above with 64-bit multiplies in the lanes, and the
// scalar bit counts, scans and deposits.
inline bool cpu_has_avx512vbmi_bits() {
    static const bool yes = [] {
        return cpu_has_avx512vbmi() && cpu_has_popcnt() && __builtin_cpu_supports("avx512dq") &&
               __builtin_cpu_supports("bmi") && __builtin_cpu_supports("bmi2");
    }();
    return yes;
}

// The 256-bit lanes with the scalar bit counts, scans and deposits; not on
// the first two Zen generations, whose deposits run in microcode at up to
// hundreds of cycles.
inline bool cpu_has_avx2_bits() {
    static const bool yes = [] {
        return cpu_has_avx2() && cpu_has_popcnt() && __builtin_cpu_supports("bmi") &&
               __builtin_cpu_supports("bmi2") && !__builtin_cpu_is("znver1") &&
               !__builtin_cpu_is("znver2");
    }();
    return yes;
}

} // namespace algo::detail
#endif
