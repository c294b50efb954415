#include "algorithms/camera/align_image_to_standard.h"

#include "algorithms/core/row_workers.h"
#include "algorithms/core/spline_image.h"
#include "api/log.h"
#include "api/number_text.h"
#include "api/wide_loops.h"
#include "daxo/messages.h"

#include "kept_buffers.h"
#include "streamed_rows.h"
#include "x86_lanes.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <exception>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

std::string markers_connection_text(const std::string &name, std::size_t standard_count,
                                    const matching::match_result &result) {
    return "Markers Connection:    " + name + "\n\n" +
           "Number of standard markers = " + to_string<std::uint64_t>(standard_count) + "\n" +
           "Number of pairs = " + to_string<int>(result.pairs) + "\n\n" +
           "Mean-square error = " + to_string<double>(result.rms, 5) + "\n" +
           "Mean absolute error = " + to_string<double>(result.mean, 5) + "\n" +
           "Maximal absolute error = " + to_string<double>(result.max, 5) + "\n" + "at marker No " +
           to_string<int>(result.max_index);
}

namespace {

// The map of one output row, matching::poly_map_apply's sums written out: the
// same products added in the same order, those of y alone formed once per row.
class map_row {
  public:
    map_row(const double *cx, const double *cy, int t, int j) : t_(t), y_(j) {
        if (t_ < 3) {
            sx_[0] = t_ == 1 ? cx[0] : 0.0;
            sy_[0] = t_ == 1 ? cy[0] : 0.0;
            return;
        }
        const double yy = y_ * y_, yyy = yy * y_;
        for (int i = 0; i < 10; ++i)
            cx_[i] = cx[i], cy_[i] = cy[i];
        sx_[0] = 0.0 + cx[0] * 1.0, sy_[0] = 0.0 + cy[0] * 1.0;
        sx_[1] = cx[2] * y_, sy_[1] = cy[2] * y_;
        sx_[2] = cx[5] * yy, sy_[2] = cy[5] * yy;
        sx_[3] = cx[9] * yyy, sy_[3] = cy[9] * yyy;
        yy_ = yy;
    }

    // The positions of pixels 0 to nx - 1 of the row; the term count chosen
    // once per row, so that the loops are plain.
    void apply(int nx, double *us, double *vs) const {
        switch (t_) {
        case 0:
            for (int k = 0; k < nx; ++k)
                us[k] = k, vs[k] = y_;
            return;
        case 1:
            for (int k = 0; k < nx; ++k)
                us[k] = k + sx_[0], vs[k] = y_ + sy_[0];
            return;
        case 3:
            return terms<3>(nx, us, vs);
        case 6:
            return terms<6>(nx, us, vs);
        default:
            return terms<10>(nx, us, vs);
        }
    }

  private:
    template <int T> void terms(int nx, double *us, double *vs) const {
        for (int k = 0; k < nx; ++k) {
            const double x = k;
            double sx = sx_[0] + cx_[1] * x, sy = sy_[0] + cy_[1] * x;
            sx += sx_[1], sy += sy_[1];
            if constexpr (T >= 6) {
                const double xx = x * x, xy = x * y_;
                sx += cx_[3] * xy, sy += cy_[3] * xy;
                sx += cx_[4] * xx, sy += cy_[4] * xx;
                sx += sx_[2], sy += sy_[2];
                if constexpr (T == 10) {
                    const double xxy = xx * y_, xyy = x * yy_, xxx = xx * x;
                    sx += cx_[6] * xxy, sy += cy_[6] * xxy;
                    sx += cx_[7] * xyy, sy += cy_[7] * xyy;
                    sx += cx_[8] * xxx, sy += cy_[8] * xxx;
                    sx += sx_[3], sy += sy_[3];
                }
            }
            us[k] = sx;
            vs[k] = sy;
        }
    }

    int t_;
    double y_, yy_ = 0;
    double cx_[10] = {}, cy_[10] = {};
    // Per row: the constant term, then the products with y, y^2, y^3.
    double sx_[4] = {}, sy_[4] = {};
};

// The positions of a row's pixels, in the wider registers where there are.
QOR_WIDE_FLAT_LOOPS void row_positions(const map_row &map, int nx, double *us, double *vs) {
    map.apply(nx, us, vs);
}

// Both masks of the source packed in one byte per pixel, looked up at the
// truncated position (toward zero: (-1, 0) gives 0) within each mask's own
// bounds. An absent mask counts as no background, all in the ROI; a position
// outside a mask is background and outside the ROI.
class source_masks {
  public:
    explicit source_masks(const qor::image &img)
        : bw_(img.has_bkgr() ? img.bkgr_const().size[0] : img.nx),
          bh_(img.has_bkgr() ? img.bkgr_const().size[1] : img.ny),
          rw_(img.has_roi() ? img.roi_mask().size[0] : img.nx),
          rh_(img.has_roi() ? img.roi_mask().size[1] : img.ny), w_(std::max({bw_, rw_, 0})),
          h_(std::max({bh_, rh_, 0})), outside_(std::size_t(w_) * std::size_t(h_)),
          bits_(outside_ + 1) {
        const qor::arrayStore<bool, 2> *bkgr = img.has_bkgr() ? &img.bkgr_const() : nullptr;
        const qor::arrayStore<bool, 2> *roi = img.has_roi() ? &img.roi_mask() : nullptr;
        // Rows on the workers: each starts as "in the ROI" and takes what
        // each mask covers of it.
        algo::detail::for_rows(
            h_, std::int64_t(w_) * 4,
            [&](int, int y) {
                std::uint8_t *p = bits() + std::size_t(y) * w_;
                if (bkgr && roi && bw_ == w_ && rw_ == w_ && y < bh_ && y < rh_) {
                    // Both rows span the table's: one pass.
                    both(bkgr->row(y), roi->row(y), p, w_);
                    return;
                }
                std::fill_n(p, w_, std::uint8_t(2));
                if (bkgr && y < bh_)
                    pack(bkgr->row(y), p, bw_, 1);
                if (roi && y < rh_)
                    pack(roi->row(y), p, rw_, 2);
            },
            [](int) {});
        // Past the table: a position outside both masks (background, not in the ROI).
        bits()[outside_] = 1;
    }

    // The masks at the truncated positions (us[k], vs[k]) rounded to float.
    void row(const double *us, const double *vs, int n, bool *b, bool *o) const {
        // Where both masks have one size a position's byte holds both answers
        // (the one past the table for a position outside).
        if (bw_ != rw_ || bh_ != rh_ || outside_ >= std::size_t(INT32_MAX)) {
            for (int k = 0; k < n; ++k) {
                const float fu = float(us[k]), fv = float(vs[k]);
                b[k] = bit(fu, fv, bw_, bh_, 1, true);
                o[k] = bit(fu, fv, rw_, rh_, 2, false);
            }
            return;
        }
        int k = 0;
#ifdef VARNOK_X86_HAND_LANES
        if (algo::detail::cpu_has_avx2())
            k = rows_of_eight(us, vs, n, b, o);
#endif
        for (; k < n; ++k) {
            const std::uint8_t v = bits()[at(float(us[k]), float(vs[k]))];
            b[k] = (v & 1) != 0;
            o[k] = (v & 2) != 0;
        }
    }

  private:
    std::uint8_t *bits() const {
        return static_cast<std::uint8_t *>(bits_.data());
    }

    bool bit(float fu, float fv, int w, int h, std::uint8_t mask, bool outside) const {
        if (!(fu > -1.0f && fv > -1.0f && fu < float(w) && fv < float(h)))
            return outside;
        const int iu = int(fu), iv = int(fv);
        if (iu >= w || iv >= h)
            return outside;
        return (bits()[std::size_t(iv) * std::size_t(w_) + std::size_t(iu)] & mask) != 0;
    }

    // The byte of a position when both masks have one size.
    std::size_t at(float fu, float fv) const {
        if (!(fu > -1.0f && fv > -1.0f && fu < float(bw_) && fv < float(bh_)))
            return outside_;
        const int iu = int(fu), iv = int(fv);
        if (iu >= bw_ || iv >= bh_)
            return outside_;
        return std::size_t(iv) * std::size_t(w_) + std::size_t(iu);
    }

#ifdef VARNOK_X86_HAND_LANES
    // at() for eight positions side by side (the same float rounding,
    // comparisons and truncation), the bytes then read one by one; returns
    // the positions done.
    __attribute__((target("avx2"))) int rows_of_eight(const double *us, const double *vs, int n,
                                                      bool *b, bool *o) const {
        const __m256 low = _mm256_set1_ps(-1.0f), fw = _mm256_set1_ps(float(bw_)),
                     fh = _mm256_set1_ps(float(bh_));
        const __m256i iw = _mm256_set1_epi32(bw_), ih = _mm256_set1_epi32(bh_),
                      step = _mm256_set1_epi32(w_), out = _mm256_set1_epi32(int(outside_));
        const std::uint8_t *table = bits();
        int k = 0;
        for (; k + 8 <= n; k += 8) {
            const __m256 fu = _mm256_set_m128(_mm256_cvtpd_ps(_mm256_loadu_pd(us + k + 4)),
                                              _mm256_cvtpd_ps(_mm256_loadu_pd(us + k)));
            const __m256 fv = _mm256_set_m128(_mm256_cvtpd_ps(_mm256_loadu_pd(vs + k + 4)),
                                              _mm256_cvtpd_ps(_mm256_loadu_pd(vs + k)));
            const __m256 in_f = _mm256_and_ps(_mm256_and_ps(_mm256_cmp_ps(fu, low, _CMP_GT_OQ),
                                                            _mm256_cmp_ps(fv, low, _CMP_GT_OQ)),
                                              _mm256_and_ps(_mm256_cmp_ps(fu, fw, _CMP_LT_OQ),
                                                            _mm256_cmp_ps(fv, fh, _CMP_LT_OQ)));
            const __m256i iu = _mm256_cvttps_epi32(fu), iv = _mm256_cvttps_epi32(fv);
            const __m256i in = _mm256_and_si256(
                _mm256_castps_si256(in_f),
                _mm256_and_si256(_mm256_cmpgt_epi32(iw, iu), _mm256_cmpgt_epi32(ih, iv)));
            const __m256i inside = _mm256_add_epi32(_mm256_mullo_epi32(iv, step), iu);
            alignas(32) int index[8];
            _mm256_store_si256(reinterpret_cast<__m256i *>(index),
                               _mm256_blendv_epi8(out, inside, in));
            std::uint64_t v = 0;
            for (int l = 0; l < 8; ++l)
                v |= std::uint64_t(table[index[l]]) << (8 * l);
            const std::uint64_t ones = 0x0101010101010101ull;
            const std::uint64_t vb = v & ones, vo = (v >> 1) & ones;
            std::memcpy(b + k, &vb, 8);
            std::memcpy(o + k, &vo, 8);
        }
        return k;
    }
#endif

    static void both(const bool *b, const bool *r, std::uint8_t *p, int w) {
        for (int x = 0; x < w; ++x)
            p[x] = std::uint8_t((b[x] ? 1 : 0) | (r[x] ? 2 : 0));
    }

    static void pack(const bool *s, std::uint8_t *p, int w, std::uint8_t bit) {
        for (int x = 0; x < w; ++x)
            p[x] = std::uint8_t((p[x] & ~bit) | (s[x] ? bit : 0));
    }

    int bw_, bh_, rw_, rh_, w_, h_;
    std::size_t outside_;
    // From the kept blocks: a fresh one costs its page faults on every call.
    algo::detail::kept_buffer bits_;
};

// The source as the warp reads it: through the spline, and a byte per pixel
// holding both masks (bit 0 background, bit 1 ROI; the bounds are the masks'
// own).
struct source_reading {
    spline_image spline;
    source_masks masks;

    explicit source_reading(const qor::image &img) : masks(img) {
        // A coefficient buffer from the kept blocks, which assign keeps: a
        // fresh one costs its page faults on every call.
        const qor::arrayStore<float, 2> &values = img.data_const();
        algo::detail::kept_blocks_store<double>(spline, values.size[0], values.size[1]);
        spline.assign(values, 2);
    }
};

// Images smaller than this are read beside the matching.
constexpr std::int64_t beside_pixels = std::int64_t(1) << 20;

// A thread kept between calls for the reading beside the matching: starting
// one per call costs its start-up every time.
class kept_thread {
  public:
    // Runs task (which must not throw) there; false, starting nothing, while
    // another call's task holds the thread.
    bool start(std::function<void()> task) {
        if (busy_.exchange(true, std::memory_order_acquire))
            return false;
        {
            std::lock_guard lock(m_);
            task_ = std::move(task);
            done_ = false;
        }
        wake_.notify_one();
        return true;
    }

    // The started task back while the thread has not begun it (on a busy
    // machine it may not have run at all yet), for the caller to run: empty
    // once begun. Either way wait() then frees the thread.
    std::function<void()> take_back() {
        std::lock_guard lock(m_);
        std::function<void()> task = std::move(task_);
        task_ = nullptr;
        if (task)
            done_ = true;
        return task;
    }

    // Returns once the started task has; the thread is then free again.
    void wait() {
        {
            std::unique_lock lock(m_);
            finished_.wait(lock, [this] { return done_; });
        }
        busy_.store(false, std::memory_order_release);
    }

  private:
    void serve() {
        std::unique_lock lock(m_);
        for (;;) {
            wake_.wait(lock, [this] { return bool(task_); });
            std::function<void()> task = std::move(task_);
            task_ = nullptr;
            lock.unlock();
            task();
            lock.lock();
            done_ = true;
            finished_.notify_all();
        }
    }

    std::atomic<bool> busy_{false};
    std::mutex m_;
    std::condition_variable wake_, finished_;
    std::function<void()> task_;
    bool done_ = true;
    std::thread thread_{[this] { serve(); }}; // last: the members above are made
};

// Made on first use and never deleted, as the row workers' pool; a child
// after fork has none of its parent's threads and makes its own.
kept_thread &shared_kept_thread() {
    static std::mutex made;
    static pid_t owner = 0;
    static kept_thread *thread = nullptr;
    std::lock_guard lock(made);
    if (!thread || owner != getpid()) {
        thread = new kept_thread;
        owner = getpid();
    }
    return *thread;
}

// The source's reading made beside the caller: on the kept thread, or on a
// thread of its own while that one serves another call; by the caller itself
// when it comes to wait before the kept thread has begun. Waited for on every
// way out, since it reads the image.
class reading_beside {
  public:
    explicit reading_beside(const qor::image &img) : img_(img) {
        kept_thread &kept = shared_kept_thread();
        if (kept.start([this] { run(); }))
            kept_ = &kept;
        else
            own_ = std::async(std::launch::async, [this] { run(); });
    }
    reading_beside(const reading_beside &) = delete;
    reading_beside &operator=(const reading_beside &) = delete;
    // A reading not begun yet is dropped.
    ~reading_beside() { finish(false); }

    void wait() { finish(true); }

    // The reading; rethrows what making it threw.
    std::unique_ptr<source_reading> get() {
        wait();
        if (error_)
            std::rethrow_exception(std::exchange(error_, nullptr));
        return std::move(result_);
    }

  private:
    void finish(bool needed) {
        if (kept_) {
            kept_thread *kept = std::exchange(kept_, nullptr);
            const std::function<void()> task = kept->take_back();
            kept->wait();
            if (task && needed)
                task();
        } else if (own_.valid()) {
            own_.get();
        }
    }

    void run() noexcept {
        try {
            result_ = std::make_unique<source_reading>(img_);
        } catch (...) {
            error_ = std::current_exception();
        }
    }

    const qor::image &img_;
    kept_thread *kept_ = nullptr;
    std::future<void> own_;
    std::unique_ptr<source_reading> result_;
    std::exception_ptr error_;
};

// The image's own store when it can take the result as it stands (owned, of
// the result's shape: every element is written), else a new one; either way
// a store object as the image's rebuild makes it, under the given name.
template <class T>
std::unique_ptr<qor::arrayStore<T, 2>> result_store(qor::arrayStore<T, 2> *&store, bool &owned,
                                                    qor::image_size size, const char *name) {
    std::unique_ptr<qor::arrayStore<T, 2>> out;
    if (store && owned && store->data && store->owned && store->size[0] == size[0] &&
        store->size[1] == size[1] &&
        store->dim_list == typename qor::arrayStore<T, 2>::shape{size[0], size[1]}) {
        out = std::make_unique<qor::arrayStore<T, 2>>(std::move(*store));
        for (int &r : out->requested)
            r = 0;
    } else {
        out = std::make_unique<qor::arrayStore<T, 2>>(size[0], size[1]);
    }
    out->name = name;
    return out;
}

} // namespace

bool align_image_to_standard(qor::image &img, const qor::markersArray &standard,
                             const qor::connect_options &options, bool interactive,
                             standard_match *match) {
    static constexpr int order_terms[] = {1, 3, 6, 10};
    const int t = (options.alignment_order >= 0 && options.alignment_order <= 3)
                      ? order_terms[options.alignment_order]
                      : 0;
    const std::string data_name = img.data().get_name();
    get_log().set_level(4).write("Markers Connection:").write(data_name);
    get_log().set_level(4).write("Number of markers:").write(img.markers.size());
    get_log().set_level(4).write("Number of standard markers = ").write(standard.size());

    // The spline and the packed masks depend on the image alone. Below about
    // a megapixel the spline's prefilter runs on one thread: there they are
    // made beside the matching, which reads only the markers (the image
    // changes only once both are done). Larger ones take all the row
    // workers, and sharing them with the matching only slows both.
    const qor::arrayStore<float, 2> &values = img.data_const();
    std::optional<reading_beside> reading;
    if (std::int64_t(values.size[0]) * values.size[1] < beside_pixels)
        reading.emplace(img);
    qor::markersArray matched;
    matching::match_result result;
    if (!matching::match_markers(standard, img.markers, options, matched, result))
        return false;
    if (interactive) {
        // Nothing reads the image while the question is open.
        if (reading)
            reading->wait();
        if (!qor::message(markers_connection_text(data_name, standard.markers.size(), result),
                          true))
            return false;
    }

    const int nr = standard.size();
    std::vector<double> sx, sy, ix, iy;
    sx.reserve(nr), sy.reserve(nr), ix.reserve(nr), iy.reserve(nr);
    for (int r = 0; r < nr; ++r)
        if (matched.markers[r].active && standard.markers[r].active) {
            sx.push_back(standard.markers[r].x);
            sy.push_back(standard.markers[r].y);
            ix.push_back(matched.markers[r].x);
            iy.push_back(matched.markers[r].y);
        }
    const int m = int(sx.size());
    double ax[10], ay[10], bx[10], by[10];
    // Both fits before anything changes: a failed one would resample through
    // undefined coefficients.
    if (!matching::fit_poly_map(sx, sy, ix, iy, m, t, ax, ay) ||
        !matching::fit_poly_map(ix, iy, sx, sy, m, t, bx, by)) {
        get_log()
            .set_level(2)
            .write("Image alignment: no map from ")
            .write(m)
            .write(" pairs, image not changed: ")
            .write(data_name);
        return false;
    }

    // The result is written into the image's own stores where they fit (the
    // rebuild's fills and a copy of the image are not needed).
    const std::unique_ptr<source_reading> source =
        reading ? reading->get() : std::make_unique<source_reading>(img);
    const spline_image &spline = source->spline;
    const source_masks &masks = source->masks;
    const qor::image_size size{img.dim_list.size() > 0 ? img.dim_list[0] : 0,
                               img.dim_list.size() > 1 ? img.dim_list[1] : 0};
    const int nx = size[0], ny = size[1];
    const std::string image_name = img.get_name();
    auto data = result_store(img.data_store, img.data_owned, size, "field");
    auto bkgr = result_store(img.bkgr_store, img.bkgr_owned, size, "bkgr");
    auto roi = result_store(img.roi_store, img.roi_owned, size, "ROI");
    img.create(size, false, false, false, 5);
    img.name = image_name;
    data->name = data_name;
    img.data_store = data.release();
    img.data_owned = true;
    img.bkgr_store = bkgr.release();
    img.bkgr_owned = true;
    img.roi_store = roi.release();
    img.roi_owned = true;
    // Per worker: the row's source positions and values.
    std::vector<std::vector<double>> rows(static_cast<std::size_t>(algo::detail::row_workers()));
    algo::detail::for_rows(
        ny, std::int64_t(nx) * 200,
        [&](int worker, int j) {
            float *d = img.data_store->row(j);
            bool *b = img.bkgr_store->row(j);
            bool *o = img.roi_store->row(j);
            std::vector<double> &work = rows[std::size_t(worker)];
            work.resize(3 * std::size_t(nx));
            double *us = work.data(), *vs = us + nx, *values = vs + nx;
            row_positions(map_row(ax, ay, t, j), nx, us, vs);
            masks.row(us, vs, nx, b, o);
            spline.interpolated_values(us, vs, nx, values);
            for (int k = 0; k < nx; ++k)
                d[k] = float(values[k]);
        },
        [](int) {});
    img.markers.clear();
    for (int r = 0; r < nr; ++r) {
        double x = matched.markers[r].x, y = matched.markers[r].y;
        if (matched.markers[r].active && standard.markers[r].active)
            matching::poly_map_apply(x, y, bx, by, t, x, y);
        img.markers.add(marker(x, y, 0, 0, true, 0));
    }
    img.markers.x_present = true;
    img.markers.y_present = true;
    if (match) {
        match->result = result;
        match->paired.assign(std::size_t(nr), 0);
        for (int r = 0; r < nr; ++r)
            match->paired[std::size_t(r)] = matched.markers[r].active && standard.markers[r].active;
    }
    return true;
}
