// The row loops of the wide window filters, included once for each
// instruction set inside its own namespace; the includer defines
//   L (lanes), V (L doubles), I (L 64-bit integers), F (L floats),
//   load_flags (all bits set in the lanes whose flag is set), load_floats
//   (L floats as doubles) and max_one (t where 1 < t, else 1, so 1 for NaN).
// Plain multiplies and adds in the written order: the 3-D Gauss loop keeps
// the per-pixel filter's operations exactly.

inline V splat(double d) {
    return [d]<std::size_t... i>(std::index_sequence<i...>) {
        return V{((void)i, d)...};
    }
    (std::make_index_sequence<L>{});
}
inline V load(const double *p) {
    V v;
    __builtin_memcpy(&v, p, sizeof v);
    return v;
}
inline void store(double *p, V v) {
    __builtin_memcpy(p, &v, sizeof v);
}
inline V keep(I m, V v) { // v where m is set, +0 elsewhere
    return (V)((I)v & m);
}

// out = in + the row's terms of the flat window (in null: +0 + the terms):
// a good value below big in magnitude adds itself and 1 to the count, a good
// other one (large, infinite or NaN) adds 0 and 2^26 to the count,
// background adds +0 to both.
void add_flat_row(const float *v, const bool *b, int n, double big, const double *in_a,
                  const double *in_c, double *out_a, double *out_c) {
    constexpr double large = 0x1p26;
    int x = 0;
    const V bv = splat(big), one = splat(1.0), lv = splat(large);
    for (; x + L <= n; x += L) {
        const V f = load_floats(v + x);
        const I good = ~load_flags(b + x);
        const I small = (f < bv) & (-bv < f);
        V a = keep(good & small, f + splat(0.0));
        V c = keep(good, (V)(((I)one & small) | ((I)lv & ~small)));
        if (in_a) {
            a = load(in_a + x) + a;
            c = load(in_c + x) + c;
        } else {
            a = splat(0.0) + a;
            c = splat(0.0) + c;
        }
        store(out_a + x, a);
        store(out_c + x, c);
    }
    for (; x < n; ++x) {
        const double f = v[x];
        double a = 0.0, c = 0.0;
        if (!b[x]) {
            const bool small = std::fabs(f) < big;
            a = small ? f + 0.0 : 0.0;
            c = small ? 1.0 : large;
        }
        out_a[x] = (in_a ? in_a[x] : 0.0) + a;
        out_c[x] = (in_c ? in_c[x] : 0.0) + c;
    }
}

// out_a[x] = the sum over r < count of g[r] v_r[x] over the good values of
// rows[r], out_c[x] that of g[r], from +0 in row order (what add_row gives
// row by row), the sums kept in lanes over all rows; out_c null: the values
// alone, of rows that hold no background.
void column_taps(const float *const *rows, const bool *const *flags, int count, const double *g,
                 int n, double *out_a, double *out_c) {
    int x = 0;
    if (!out_c) // rows without background: the same sums with no flags to read
        for (; x + 4 * L <= n; x += 4 * L) {
            V a0 = splat(0.0), a1 = a0, a2 = a0, a3 = a0;
            for (int r = 0; r < count; ++r) {
                const V gv = splat(g[r]);
                const float *p = rows[r] + x;
                a0 += gv * load_floats(p);
                a1 += gv * load_floats(p + L);
                a2 += gv * load_floats(p + 2 * L);
                a3 += gv * load_floats(p + 3 * L);
            }
            store(out_a + x, a0);
            store(out_a + x + L, a1);
            store(out_a + x + 2 * L, a2);
            store(out_a + x + 3 * L, a3);
        }
    for (; x + 2 * L <= n; x += 2 * L) {
        V a0 = splat(0.0), c0 = a0, a1 = a0, c1 = a0;
        for (int r = 0; r < count; ++r) {
            const V gv = splat(g[r]);
            const I good0 = ~load_flags(flags[r] + x), good1 = ~load_flags(flags[r] + x + L);
            a0 += keep(good0, gv * load_floats(rows[r] + x));
            a1 += keep(good1, gv * load_floats(rows[r] + x + L));
            c0 += keep(good0, gv);
            c1 += keep(good1, gv);
        }
        store(out_a + x, a0);
        store(out_a + x + L, a1);
        if (out_c) {
            store(out_c + x, c0);
            store(out_c + x + L, c1);
        }
    }
    for (; x + L <= n; x += L) {
        V a = splat(0.0), c = splat(0.0);
        for (int r = 0; r < count; ++r) {
            const V f = load_floats(rows[r] + x), gv = splat(g[r]);
            const I good = ~load_flags(flags[r] + x);
            a += keep(good, gv * f);
            c += keep(good, gv);
        }
        store(out_a + x, a);
        if (out_c)
            store(out_c + x, c);
    }
    for (; x < n; ++x) {
        double a = 0.0, c = 0.0;
        for (int r = 0; r < count; ++r) {
            const bool good = !flags[r][x];
            a += good ? g[r] * double(rows[r][x]) : 0.0;
            c += good ? g[r] : 0.0;
        }
        out_a[x] = a;
        if (out_c)
            out_c[x] = c;
    }
}

// The sums of a window of count rows of cw columns from column x0 with the
// weights w in row order (cw to a row): *s of w times the good values, *n of
// their weights, added in lanes along each row.
void window_dot(const float *const *rows, const bool *const *flags, int count, int x0, int cw,
                const double *w, double *n, double *s) {
    V a = splat(0.0), c = splat(0.0);
    double ta = 0.0, tc = 0.0;
    for (int r = 0; r < count; ++r, w += cw) {
        const float *p = rows[r] + x0;
        const bool *f = flags[r] + x0;
        int j = 0;
        for (; j + L <= cw; j += L) {
            const V wv = load(w + j);
            const I good = ~load_flags(f + j);
            a += keep(good, wv * load_floats(p + j));
            c += keep(good, wv);
        }
        for (; j < cw; ++j)
            if (!f[j]) {
                ta += w[j] * double(p[j]);
                tc += w[j];
            }
    }
    for (int i = 0; i < L; ++i) {
        ta += a[i];
        tc += c[i];
    }
    *n = tc;
    *s = ta;
}

// out = x + y.
void add_arrays(const double *x, const double *y, double *out, int n) {
    int i = 0;
    for (; i + L <= n; i += L)
        store(out + i, load(x + i) + load(y + i));
    for (; i < n; ++i)
        out[i] = x[i] + y[i];
}

// out[x] = sum over t < w of weight[t] * in[x + t] (weight null: 1).
void row_taps(const double *in, double *out, int n, int w, const double *weight) {
    int x = 0;
    // Four groups of lanes at a time: four sums in flight.
    for (; x + 4 * L <= n; x += 4 * L) {
        V s0 = splat(0.0), s1 = s0, s2 = s0, s3 = s0;
        const double *p = in + x;
        for (int t = 0; t < w; ++t, ++p) {
            const V g = splat(weight ? weight[t] : 1.0);
            if (weight) {
                s0 += g * load(p);
                s1 += g * load(p + L);
                s2 += g * load(p + 2 * L);
                s3 += g * load(p + 3 * L);
            } else {
                s0 += load(p);
                s1 += load(p + L);
                s2 += load(p + 2 * L);
                s3 += load(p + 3 * L);
            }
        }
        store(out + x, s0);
        store(out + x + L, s1);
        store(out + x + 2 * L, s2);
        store(out + x + 3 * L, s3);
    }
    for (; x + L <= n; x += L) {
        V s = splat(0.0);
        if (weight)
            for (int t = 0; t < w; ++t)
                s += splat(weight[t]) * load(in + x + t);
        else
            for (int t = 0; t < w; ++t)
                s += load(in + x + t);
        store(out + x, s);
    }
    for (; x < n; ++x) {
        double s = 0.0;
        for (int t = 0; t < w; ++t)
            s += (weight ? weight[t] : 1.0) * in[x + t];
        out[x] = s;
    }
}

// The fast 3-D Gauss sums of pixels x0 .. x1 - 1 of a row: for every tap k
// of the window (rows rows[ii], their background flags bg[ii], column offset
// jj - hw), g = w[k] max(1, 10 - (v - c)^2) with c the centre value; good
// taps add g to ns[x] and g v to ss[x], in tap order from +0. bg null: rows
// without background, no flags to read. The rows hold the values as doubles
// (made once per band: a conversion per tap costs a fifth of the loop).
void gauss3d_sums(const double *const *rows, const bool *const *bg, const double *centre, int x0,
                  int x1, int width, int height, const double *w, double *ns, double *ss) {
    const int hw = width / 2;
    const V one = splat(1.0), ten = splat(10.0);
    int x = x0;
    if (!bg)
        for (; x + 4 * L <= x1; x += 4 * L) {
            V c[4], n[4], s[4];
            for (int i = 0; i < 4; ++i) {
                c[i] = load(centre + x + i * L);
                n[i] = s[i] = splat(0.0);
            }
            const double *wk = w;
            for (int ii = 0; ii < height; ++ii) {
                const double *dr = rows[ii] + x - hw;
                for (int jj = 0; jj < width; ++jj, ++wk) {
                    const V wv = splat(*wk);
                    for (int i = 0; i < 4; ++i) {
                        const V v = load(dr + jj + i * L), d = v - c[i];
                        const V g = wv * max_one(ten - d * d, one);
                        n[i] += g;
                        s[i] += g * v;
                    }
                }
            }
            for (int i = 0; i < 4; ++i) {
                store(ns + x + i * L, n[i]);
                store(ss + x + i * L, s[i]);
            }
        }
    for (; x + 2 * L <= x1; x += 2 * L) {
        const V c0 = load(centre + x), c1 = load(centre + x + L);
        V n0 = splat(0.0), n1 = n0, s0 = n0, s1 = n0;
        const double *wk = w;
        for (int ii = 0; ii < height; ++ii) {
            const double *dr = rows[ii] + x - hw;
            const bool *br = bg ? bg[ii] + x - hw : nullptr;
            for (int jj = 0; jj < width; ++jj, ++wk) {
                const V wv = splat(*wk);
                const V v0 = load(dr + jj), v1 = load(dr + jj + L);
                const V d0 = v0 - c0, d1 = v1 - c1;
                V g0 = wv * max_one(ten - d0 * d0, one), g1 = wv * max_one(ten - d1 * d1, one);
                V p0 = g0 * v0, p1 = g1 * v1;
                if (br) {
                    const I good0 = ~load_flags(br + jj), good1 = ~load_flags(br + jj + L);
                    g0 = keep(good0, g0);
                    g1 = keep(good1, g1);
                    p0 = keep(good0, p0);
                    p1 = keep(good1, p1);
                }
                n0 += g0;
                n1 += g1;
                s0 += p0;
                s1 += p1;
            }
        }
        store(ns + x, n0);
        store(ns + x + L, n1);
        store(ss + x, s0);
        store(ss + x + L, s1);
    }
    for (; x < x1; ++x) {
        const double c = centre[x];
        double n = 0.0, s = 0.0;
        const double *wk = w;
        for (int ii = 0; ii < height; ++ii)
            for (int jj = 0; jj < width; ++jj, ++wk) {
                const double v = rows[ii][x - hw + jj], dv = v - c;
                const double g = *wk * std::max(1.0, 10.0 - dv * dv);
                const bool bad = bg && bg[ii][x - hw + jj];
                n += bad ? 0.0 : g;
                s += bad ? 0.0 : g * v;
            }
        ns[x] = n;
        ss[x] = s;
    }
}

// The same sums for windows with cut columns, one window column set for
// count pixels that lie one below the other: pixel i has the centre value
// centre[i] and its tap (ii, j) the value cols[j][i + ii] (the window's
// columns, stored down the image) with the flag bg[j][i + ii] (bg null: no
// background) and the weight w[ii * cw + j], the visiting order of a window
// of cw columns. Each pixel in its own lane, the taps in the per-pixel order.
void gauss3d_down(const double *const *cols, const bool *const *bg, const double *centre, int count,
                  int cw, int height, const double *w, double *ns, double *ss) {
    const V one = splat(1.0), ten = splat(10.0);
    int i = 0;
    for (; i + L <= count; i += L) {
        const V c = load(centre + i);
        V n = splat(0.0), s = n;
        const double *wk = w;
        for (int ii = 0; ii < height; ++ii)
            for (int j = 0; j < cw; ++j, ++wk) {
                const V v = load(cols[j] + i + ii), d = v - c;
                V g = splat(*wk) * max_one(ten - d * d, one);
                V p = g * v;
                if (bg) {
                    const I good = ~load_flags(bg[j] + i + ii);
                    g = keep(good, g);
                    p = keep(good, p);
                }
                n += g;
                s += p;
            }
        store(ns + i, n);
        store(ss + i, s);
    }
    for (; i < count; ++i) {
        const double c = centre[i];
        double n = 0.0, s = 0.0;
        const double *wk = w;
        for (int ii = 0; ii < height; ++ii)
            for (int j = 0; j < cw; ++j, ++wk) {
                const double v = cols[j][i + ii], dv = v - c;
                const double g = *wk * std::max(1.0, 10.0 - dv * dv);
                const bool bad = bg && bg[j][i + ii];
                n += bad ? 0.0 : g;
                s += bad ? 0.0 : g * v;
            }
        ns[i] = n;
        ss[i] = s;
    }
}

// value = float(s * scale / n) and count = n where 0 < |n| < limit; value
// 0 where n is 0; count NaN (the per-pixel filter answers) where n is not
// below limit.
void ratios(const double *s, const double *n, int count, double scale, double limit, float *value,
            double *counts) {
    int x = 0;
    const V sv = splat(scale), lv = splat(limit),
            nan = splat(std::numeric_limits<double>::quiet_NaN());
    for (; x + L <= count; x += L) {
        const V nn = load(n + x);
        const I below = nn < lv, some = nn != splat(0.0);
        const V q = (V)((I)(load(s + x) * sv / nn) & below & some);
        const F f = __builtin_convertvector(q, F);
        __builtin_memcpy(value + x, &f, sizeof f);
        store(counts + x, (V)(((I)nn & below) | ((I)nan & ~below)));
    }
    for (; x < count; ++x) {
        const bool below = n[x] < limit;
        value[x] = below && n[x] != 0.0 ? float(s[x] * scale / n[x]) : 0.0f;
        counts[x] = below ? n[x] : std::numeric_limits<double>::quiet_NaN();
    }
}

// dr[x] = v[x] where n[x] is neither 0 nor NaN; true when some n[x] is.
bool take_values(const double *n, const float *v, float *dr, int count) {
    using FI = int __attribute__((vector_size(sizeof(F))));
    I special = I{};
    int x = 0;
    for (; x + L <= count; x += L) {
        const V nn = load(n + x);
        const I take = (nn == nn) & (nn != splat(0.0));
        special |= ~take;
        const FI m = __builtin_convertvector(take, FI);
        F a, b;
        __builtin_memcpy(&a, v + x, sizeof a);
        __builtin_memcpy(&b, dr + x, sizeof b);
        const F r = (F)(((FI)a & m) | ((FI)b & ~m));
        __builtin_memcpy(dr + x, &r, sizeof r);
    }
    bool any = false;
    for (int i = 0; i < L; ++i)
        any = any || special[i] != 0;
    for (; x < count; ++x) {
        if (n[x] == n[x] && n[x] != 0.0)
            dr[x] = v[x];
        else
            any = true;
    }
    return any;
}

const row_kernels kernels = {add_flat_row, column_taps, add_arrays,  row_taps,  gauss3d_sums,
                             gauss3d_down, ratios,      take_values, window_dot};
