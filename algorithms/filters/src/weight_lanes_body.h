// The kernels of weight_lanes.h for one lane width. Included once per width by
// weight_lanes.cpp inside a namespace that defines V (L floats), IV (L ints),
// SV (L signed chars), HV (L / 2 floats), DV (L / 2 doubles), DI (L / 2
// 64-bit ints), L, mask_bits (a bit per lane whose int is non-zero), dmin and
// dmax (of two DV), fmad (a * b + c, fused where the lanes have it), to_double
// (HV to DV) and to_float (DV to HV).

inline V load(const float *p) {
    V v;
    __builtin_memcpy(&v, p, sizeof v);
    return v;
}

inline void store(float *p, V v) {
    __builtin_memcpy(p, &v, sizeof v);
}

inline IV load_used(const std::int8_t *p) {
    SV s;
    __builtin_memcpy(&s, p, sizeof s);
    return __builtin_convertvector(s, IV);
}

inline V keep(V x, IV used) {
    return (V)((IV)x & used);
}

// e^x in double for half a vector: 2^k e^r with |r| <= ln 2 / 2 and a
// polynomial of degree 8 close to the Chebyshev interpolant (relative error
// below 2^-39), then the value moved up and down by 2^-34 and both rounded to
// single precision. Where the two agree, the double exponential (within
// 2^-52) rounds alike. A NaN argument is the caller's to flag; `above_zero`
// false promises arguments of at most 0.
template <bool above_zero> inline void exp_half(HV x, HV &lo, HV &hi) {
    DV d = dmax(to_double(x), DV{} - 200.0);
    if (above_zero)
        d = dmin(d, DV{} + 100.0);
    const DV shift = DV{} + 0x1.8p52;
    DV kd = fmad(d, DV{} + 0x1.71547652b82fep0, shift);
    const DI ki = (DI)kd;
    kd -= shift;
    DV r = fmad(kd, DV{} - 0x1.62e42fefa39efp-1, d);
    r = fmad(kd, DV{} - 0x1.abc9e3b39803fp-56, r);
    DV p = DV{} + 0x1.a15a600528a0fp-16;
    p = fmad(p, r, DV{} + 0x1.a1aa939e677aep-13);
    p = fmad(p, r, DV{} + 0x1.6c164de86dafdp-10);
    p = fmad(p, r, DV{} + 0x1.1110809f385f6p-7);
    p = fmad(p, r, DV{} + 0x1.555555742d965p-5);
    p = fmad(p, r, DV{} + 0x1.555555a279c87p-3);
    p = fmad(p, r, DV{} + 0x1.fffffffff71b2p-2);
    p = fmad(p, r, DV{} + 0x1.ffffffffd382fp-1);
    p = fmad(p, r, DV{} + 1.0);
    const DV y = (DV)((DI)p + (ki << 52));
    lo = to_float(y * (1.0 - 0x1p-34));
    hi = to_float(y * (1.0 + 0x1p-34));
}

template <std::size_t... I> inline HV low_half(V x, std::index_sequence<I...>) {
    return __builtin_shufflevector(x, x, I...);
}
template <std::size_t... I> inline HV high_half(V x, std::index_sequence<I...>) {
    return __builtin_shufflevector(x, x, (I + L / 2)...);
}
template <std::size_t... I> inline V joined(HV a, HV b, std::index_sequence<I...>) {
    return __builtin_shufflevector(a, b, I...);
}

template <bool above_zero = true> inline V exp_lanes(V x) {
    HV lo[2], hi[2];
    exp_half<above_zero>(low_half(x, std::make_index_sequence<L / 2>{}), lo[0], hi[0]);
    exp_half<above_zero>(high_half(x, std::make_index_sequence<L / 2>{}), lo[1], hi[1]);
    V a = joined(lo[0], lo[1], std::make_index_sequence<L>{});
    const V b = joined(hi[0], hi[1], std::make_index_sequence<L>{});
    for (int bad = mask_bits((a != b) | (x != x)); bad; bad &= bad - 1) {
        const int j = __builtin_ctz(unsigned(bad));
        a[j] = exp_float(x[j]);
    }
    return a;
}

// The two sums over the m offsets: add(e, d, i, a, b) gives the terms of
// offset i for the neighbours e at the differences d = e - c; a neighbour
// that is not processed adds +0 to both.
template <class Add>
inline void window_sums(const float *v, const std::int8_t *used, const std::ptrdiff_t *step, int m,
                        float *A_out, float *B_out, Add add) {
    const V c = load(v);
    V A = {}, B = {};
    for (int i = 0; i < m; ++i) {
        const V e = load(v + step[i]);
        const IV u = load_used(used + step[i]);
        V a, b;
        add(e, e - c, i, a, b);
        A += keep(a, u);
        B += keep(b, u);
    }
    store(A_out, A);
    store(B_out, B);
}

void exp_sums(const float *v, const std::int8_t *used, const std::ptrdiff_t *step, const float *s,
              int m, const float *k, float *S, float *W) {
    const V kk = load(k);
    window_sums(v, used, step, m, S, W, [&](V e, V d, int i, V &a, V &b) {
        b = s[i] * exp_lanes<false>(-(kk * (d * d)));
        a = b * e;
    });
}

void rational_sums(const float *v, const std::int8_t *used, const std::ptrdiff_t *step,
                   const float *s, int m, float *S, float *W) {
    window_sums(v, used, step, m, S, W, [&](V e, V d, int i, V &a, V &b) {
        b = s[i] / (d * d + 1.0f);
        a = b * e;
    });
}

void spread_sums(const float *v, const std::int8_t *used, const std::ptrdiff_t *step,
                 const float *s, int m, float *M, float *J) {
    window_sums(v, used, step, m, M, J, [&](V, V d, int i, V &a, V &b) {
        a = s[i] * (d * d);
        b = V{} + s[i];
    });
}

void exp_many(const float *x, float *out, int n) {
    int i = 0;
    for (; i + L <= n; i += L)
        store(out + i, exp_lanes(load(x + i)));
    for (; i < n; ++i)
        out[i] = exp_float(x[i]);
}

const weight_lanes kernels = {L, exp_sums, rational_sums, spread_sums, exp_many};
