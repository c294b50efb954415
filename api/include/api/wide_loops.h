#pragma once

// Marks a function whose loops run over whole image rows: where the processor
// has AVX2 a copy made for its wider registers runs instead. Floating-point
// operations stay the same operations in the same order (no fused
// multiply-add, no reassociation), so the results are the same bit for bit.
// Helpers the function calls must be inlined into it to share the copy.
// QOR_WIDE_FLAT_LOOPS also inlines every call the function makes.
#if defined(__clang__)
// clang names the dispatcher apart from callers in other files, so they do not
// link; its builds (the sanitizer tree) run the default copy only.
#define QOR_WIDE_LOOPS
#define QOR_WIDE_FLAT_LOOPS __attribute__((flatten))
#define QOR_WIDER_LOOPS
#else
#define QOR_WIDE_LOOPS __attribute__((target_clones("avx2", "default")))
#define QOR_WIDE_FLAT_LOOPS __attribute__((target_clones("avx2", "default"), flatten))
// One more copy where the processor has the 512-bit instruction set: loops on
// 256-bit vectors that compare and blend lane by lane keep their masks in the
// mask registers. The same operations, bit for bit.
#define QOR_WIDER_LOOPS __attribute__((target_clones("arch=x86-64-v4", "avx2", "default")))
#endif

namespace qor {

// Eight 64-bit lanes, as a comparison of eight doubles gives them.
typedef long long lanes8i __attribute__((vector_size(64)));

// Whether any lane of such a comparison is set, by folding halves in
// registers rather than lane by lane through memory.
[[gnu::always_inline]] inline bool any_lane(const lanes8i &m) {
    const auto h =
        __builtin_shufflevector(m, m, 0, 1, 2, 3) | __builtin_shufflevector(m, m, 4, 5, 6, 7);
    const auto q = __builtin_shufflevector(h, h, 0, 1) | __builtin_shufflevector(h, h, 2, 3);
    return (q[0] | q[1]) != 0;
}

} // namespace qor
