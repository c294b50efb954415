#pragma once
// The progress bar of the image library's long filters.
//
// The library never reaches the window framework: a bar goes through a table
// of hooks that each module linking the library installs for itself (the
// library is a hidden static part, so every module has its own table). Until
// one is installed a bar is a no-op. The window side is algorithms_ui
// (algorithms/core/ui_progress.h).

#include <cstdint>

namespace algo {

// A bar's rectangle in the parent's client pixels.
struct progress_box {
    int left, top, right, bottom;
    friend bool operator==(const progress_box &, const progress_box &) = default;
};

// Where the filters put their bars; the 3-D round Gaussian's sits further right.
inline constexpr progress_box filter_bar_box{200, 300, 500, 320};
inline constexpr progress_box round_gauss_bar_box{300, 300, 600, 320};

// The calls a bar makes. create returns the module's handle for the bar (null
// is allowed); set_pos and destroy get that handle back.
struct progress_hooks {
    void *context = nullptr;
    void *(*create)(void *context, const progress_box &box, int id, int lo, int hi) = nullptr;
    void (*set_pos)(void *context, void *bar, int pos) = nullptr;
    void (*destroy)(void *context, void *bar) = nullptr;
};

// Installs this module's table (copied); a default table turns bars off.
void set_progress_hooks(const progress_hooks &hooks);
const progress_hooks &installed_progress_hooks();

// trunc(done / total x 500 + 0.5), at most 500: the quotient in single
// precision, the rest in double. 0 when total is not positive.
int progress_position(std::int64_t done, std::int64_t total);

// A bar for the life of one filter call: created with its rectangle, id and
// range, removed by the destructor on every way out. There is no cancel.
class library_progress {
  public:
    explicit library_progress(const progress_box &box, int id = 1, int lo = 1, int hi = 500);
    ~library_progress();
    library_progress(const library_progress &) = delete;
    library_progress &operator=(const library_progress &) = delete;

    void set_pos(int pos);
    // The position for done rows of total.
    void set_done(std::int64_t done, std::int64_t total) {
        set_pos(progress_position(done, total));
    }

  private:
    progress_hooks _hooks; // the table at creation, so a bar's calls stay paired
    void *_bar = nullptr;
};

} // namespace algo
