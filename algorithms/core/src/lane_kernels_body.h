// The kernels of lane_kernels.h for one lane width. Included once per width by
// lane_kernels.cpp inside a namespace that defines V (L floats), IV (L ints),
// L, vmin, vmax, unordered (lane bits of NaN) and zeros (lane bits of +-0).

inline V load(const float *p) {
    V v;
    __builtin_memcpy(&v, p, sizeof v);
    return v;
}

inline void store(float *p, V v) {
    __builtin_memcpy(p, &v, sizeof v);
}

void weighted_sum(const float *const *rows, const float *w, int taps, float *sums, int x0, int x1) {
    int x = x0;
    // Four blocks side by side hide the latency of the adds.
    for (; x + 4 * L <= x1; x += 4 * L) {
        V a = {}, b = {}, c = {}, d = {};
        for (int t = 0; t < taps; ++t) {
            const float *p = rows[t] + x;
            const float wt = w[t];
            a += wt * load(p);
            b += wt * load(p + L);
            c += wt * load(p + 2 * L);
            d += wt * load(p + 3 * L);
        }
        store(sums + x, a);
        store(sums + x + L, b);
        store(sums + x + 2 * L, c);
        store(sums + x + 3 * L, d);
    }
    for (; x + L <= x1; x += L) {
        V a = {};
        for (int t = 0; t < taps; ++t)
            a += w[t] * load(rows[t] + x);
        store(sums + x, a);
    }
    for (; x < x1; ++x) {
        float a = 0;
        for (int t = 0; t < taps; ++t)
            a += w[t] * rows[t][x];
        sums[x] = a;
    }
}

void normalise(const float *sums, const float *own, float *out, int n, float w) {
    int i = 0;
    // |q| < 1e20 in double and in float agree: no float lies in [1e20, 1e20f).
    for (; i + L <= n; i += L) {
        const V q = load(sums + i) / w;
        const IV inside = (q < 1e20f) & (q > -1e20f);
        store(out + i, (V)((inside & (IV)q) | (~inside & (IV)load(own + i))));
    }
    for (; i < n; ++i) {
        const float q = sums[i] / w;
        out[i] = q < 1e20f && q > -1e20f ? q : own[i];
    }
}

template <int M, int K, std::size_t... I> inline void run_network(V *v, std::index_sequence<I...>) {
    constexpr const network &net = selection_net<M, K>;
    (
        [&] {
            V &a = v[net.c[I].lo];
            V &b = v[net.c[I].hi];
            const V lo = vmin(a, b);
            b = vmax(a, b);
            a = lo;
        }(),
        ...);
}

template <int M, int K>
int select_m(bool checked, const float *base, const std::ptrdiff_t *offset, float *out) {
    V v[M];
    int nan = 0;
    for (int i = 0; i < M; ++i) {
        v[i] = load(base + offset[i]);
        if (checked)
            nan |= unordered(v[i]);
    }
    if (nan)
        return (1 << L) - 1;
    run_network<M, K>(v, std::make_index_sequence<std::size_t(selection_net<M, K>.count)>{});
    store(out, v[K]);
    return checked ? zeros(v[K]) : 0;
}

int select(int m, int k, bool checked, const float *base, const std::ptrdiff_t *offset,
           float *out) {
    switch (m) {
    case 9:
        return select_m<9, 4>(checked, base, offset, out);
    case 21:
        return select_m<21, 10>(checked, base, offset, out);
    case 25:
        return k == 11 ? select_m<25, 11>(checked, base, offset, out)
                       : select_m<25, 12>(checked, base, offset, out);
    case 37:
        return select_m<37, 18>(checked, base, offset, out);
    default:
        return select_m<49, 24>(checked, base, offset, out);
    }
}

const lane_kernels kernels = {L, weighted_sum, normalise, select};
