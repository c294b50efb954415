#include "algorithms/core/fft.h"

#include "api/log.h"

#include <fftw3.h>
#include <sys/mman.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <new>
#include <utility>
#include <vector>

namespace {

// Plans by shape (in the planner's order, slowest dimension first) and sign.
// Estimated plans only: the same problem always gets the same plan, so results
// never depend on the run. Plans live to the end of the process.
using plan_key = std::pair<std::vector<int>, int>;

std::mutex planning;

std::map<plan_key, fftwf_plan>& plan_cache() {
    static auto* cache = new std::map<plan_key, fftwf_plan>;
    return *cache;
}

fftwf_plan plan_for(const std::vector<int>& shape, int sign, std::size_t elements) {
    std::lock_guard<std::mutex> lock(planning);
    static std::once_flag shared_planner;
    // Other modules of the process plan with the same library.
    std::call_once(shared_planner, [] { fftwf_make_planner_thread_safe(); });
    auto& cache = plan_cache();
    plan_key key{shape, sign};
    auto found = cache.find(key);
    if (found != cache.end())
        return found->second;
    // Planned in place on aligned memory; executed on the caller's data when it
    // has the same alignment. Estimating never touches the array.
    algo::fft_floats scratch(2 * elements);
    auto* buffer = reinterpret_cast<fftwf_complex*>(scratch.data());
    fftwf_plan plan = fftwf_plan_dft(int(shape.size()), shape.data(), buffer, buffer,
                                     sign > 0 ? FFTW_BACKWARD : FFTW_FORWARD, FFTW_ESTIMATE);
    if (!plan)
        throw std::bad_alloc();
    cache.emplace(std::move(key), plan);
    return plan;
}

bool transform(const char* name, complex_store& data, const int* dims, int ndim, int sign,
               bool last_fastest) {
    std::uint64_t elements = 1;
    bool sizes_ok = dims && ndim > 0 && (sign == 1 || sign == -1);
    for (int k = 0; sizes_ok && k < ndim; ++k) {
        sizes_ok = dims[k] > 0 && elements <= std::uint64_t(INT_MAX) / std::uint64_t(dims[k]);
        if (sizes_ok)
            elements *= std::uint64_t(dims[k]);
    }
    if (!sizes_ok || !data.data || data.count / 2 < elements) {
        get_log().set_level(2).write(name).write(
            ": refused (a size or the sign is wrong, or the store is too short)");
        return false;
    }
    // The planner's first dimension varies slowest.
    std::vector<int> shape(dims, dims + ndim);
    if (!last_fastest)
        std::reverse(shape.begin(), shape.end());
    fftwf_plan plan = plan_for(shape, sign, std::size_t(elements));

    auto* values = reinterpret_cast<fftwf_complex*>(data.data);
    if (fftwf_alignment_of(data.data) == 0) {
        fftwf_execute_dft(plan, values, values);
        return true;
    }
    // Another alignment would need another plan, which may round differently:
    // run the same plan on an aligned copy instead.
    const std::size_t floats = 2 * std::size_t(elements);
    algo::fft_floats copy(floats);
    std::memcpy(copy.data(), data.data, floats * sizeof(float));
    auto* aligned = reinterpret_cast<fftwf_complex*>(copy.data());
    fftwf_execute_dft(plan, aligned, aligned);
    std::memcpy(data.data, copy.data(), floats * sizeof(float));
    return true;
}

} // namespace

bool fft_nd(complex_store& data, const int* dims, int ndim, int sign) {
    return transform("fft_nd", data, dims, ndim, sign, false);
}

bool fft_nd_reverse(complex_store& data, const int* dims, int ndim, int sign) {
    return transform("fft_nd_reverse", data, dims, ndim, sign, true);
}

namespace algo {

fft_floats::fft_floats(std::size_t count) : _data(nullptr) {
    if (count == 0)
        return;
    if (count > SIZE_MAX / sizeof(float))
        throw std::bad_alloc();
    const std::size_t bytes = count * sizeof(float);
    // Work grids are fresh memory on every call: on huge pages the first touch
    // faults once per 2 MB instead of once per small page.
    const std::size_t huge = std::size_t(2) << 20;
    const bool large = bytes >= huge;
    void* p = nullptr;
    if (posix_memalign(&p, large ? huge : 64, bytes) != 0)
        throw std::bad_alloc();
    if (large)
        madvise(p, bytes, MADV_HUGEPAGE);
    _data = static_cast<float*>(p);
}

fft_floats::~fft_floats() {
    std::free(_data);
}

namespace {
std::size_t grid_floats(int n) {
    if (n <= 0)
        return 0;
    const std::uint64_t floats = 2 * std::uint64_t(n) * std::uint64_t(n);
    if (floats > std::uint64_t(INT_MAX))
        throw std::bad_alloc();
    return std::size_t(floats);
}
} // namespace

complex_grid::complex_grid(int n) : _memory(grid_floats(n)) {
    const std::size_t floats = grid_floats(n);
    if (floats == 0)
        return;
    std::fill_n(_memory.data(), floats, 0.0f);
    store.init(complex_store::shape{int(floats)}, _memory.data(), false);
}

} // namespace algo
