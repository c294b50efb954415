// The tile walk of square_median.cpp, included once per instruction set inside
// a namespace that defines `counts`: the set ranks counted by groups, with
// add(r), drop(r) and select(bits, k), the rank of the set bit with k set bits
// below it.

// One tile: its input (outputs and a margin of hw) is ranked; the window then
// walks the outputs row by row, turning at each row's end, and each step
// changes the ranks of one leaving and one entering line of the window.
void run_tile(const float_store &in, float_store &out, int hw, const tile &t, scratch &s) {
    const int n = 2 * hw + 1, W = t.w + 2 * hw;
    const int count = rank_tile(in, hw, t, s);
    const int words = (count + 63) / 64;
    s.bits.assign(std::size_t(words) + 1, 0);
    std::uint64_t *bits = s.bits.data();
    const std::uint16_t *rank = s.rank.data();
    counts groups(words);
    int nan = 0;
    auto add = [&](int cell) {
        const int r = rank[cell];
        if (r == no_rank) {
            ++nan;
            return;
        }
        bits[r >> 6] ^= std::uint64_t(1) << (r & 63);
        groups.add(r);
    };
    auto drop = [&](int cell) {
        const int r = rank[cell];
        if (r == no_rank) {
            --nan;
            return;
        }
        bits[r >> 6] ^= std::uint64_t(1) << (r & 63);
        groups.drop(r);
    };
    const int k = (n * n + 1) / 2 - 1;
    auto emit = [&](int u, int v) {
        if (t.wanted && !(*t.wanted)(t.x0 + u, t.y0 + v))
            return;
        float m = 0;
        if (nan == 0) // n^2 ranks are set
            m = s.value[std::size_t(groups.select(bits, k))];
        // The sign of a zero middle, and any window with NaN, are the heap
        // sort's to decide.
        if (nan != 0 || m == 0.0f)
            m = heap_median(in, t.x0 + u, t.y0 + v, hw, s.heap);
        out.row(t.y0 + v)[t.x0 + u] = m;
    };

    for (int r = 0; r < n; ++r)
        for (int c = 0; c < n; ++c)
            add(r * W + c);
    int u = 0;
    for (int v = 0; v < t.h; ++v) {
        if (v > 0) {
            const int top = (v - 1) * W + u, bottom = (v + n - 1) * W + u;
            for (int c = 0; c < n; ++c) {
                drop(top + c);
                add(bottom + c);
            }
        }
        const bool rightward = v % 2 == 0;
        for (int i = 0;; ++i) {
            emit(u, v);
            if (i + 1 == t.w)
                break;
            const int base = v * W + u;
            if (rightward) {
                for (int r = 0; r < n; ++r) {
                    drop(base + r * W);
                    add(base + r * W + n);
                }
                ++u;
            } else {
                for (int r = 0; r < n; ++r) {
                    drop(base + r * W + n - 1);
                    add(base + r * W - 1);
                }
                --u;
            }
        }
    }
}
