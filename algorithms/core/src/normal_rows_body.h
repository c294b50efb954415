// The sums of normal_rows in vector lanes of W doubles; included in a
// namespace that defines W and the stride of the sums. Each lane adds its own
// products in row order, with no contraction, so every width gives the bits
// of the plain column-by-column sums.

using V = double __attribute__((vector_size(W * sizeof(double))));

inline V load(const double *p) {
    V v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

inline void store(double *p, V v) {
    std::memcpy(p, &v, sizeof v);
}

// sums[i][j] += d[i] * d[j] for each row d of the block in turn, over the C
// columns with j >= i (lanes with j < i or j >= C are summed too and not read);
// not the right side times itself, which no fit reads.
template <int C>
void accumulate(const double *block, int rows, std::ptrdiff_t row_stride, double *sums) {
    constexpr int Q = (C + W - 1) / W;
    V acc[C - 1][Q];
#pragma GCC unroll 16
    for (int i = 0; i + 1 < C; ++i)
#pragma GCC unroll 16
        for (int q = i / W; q < Q; ++q)
            acc[i][q] = load(sums + i * stride + q * W);
    for (int k = 0; k < rows; ++k) {
        const double *d = block + k * row_stride;
        V v[Q];
#pragma GCC unroll 16
        for (int q = 0; q < Q; ++q)
            v[q] = load(d + q * W);
#pragma GCC unroll 16
        for (int i = 0; i + 1 < C; ++i)
#pragma GCC unroll 16
            for (int q = i / W; q < Q; ++q)
                acc[i][q] += d[i] * v[q];
    }
#pragma GCC unroll 16
    for (int i = 0; i + 1 < C; ++i)
#pragma GCC unroll 16
        for (int q = i / W; q < Q; ++q)
            store(sums + i * stride + q * W, acc[i][q]);
}

template <std::size_t... C>
constexpr std::array<sums_kernel, sizeof...(C)> kernels_of(std::index_sequence<C...>) {
    return {accumulate<int(C) + 2>...};
}

// By the count of columns, the right side's included: 2 to 16.
constexpr std::array<sums_kernel, 15> kernels = kernels_of(std::make_index_sequence<15>{});
