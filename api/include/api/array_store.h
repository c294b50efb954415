#pragma once

#include "api/generic_error.h"
#include "api/object_id.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace qor {

// A small fixed vector: a displacement (two floats) or a pair of doubles.
template <int N, class T>
struct idx {
    T v[N];

    idx() = default; // trivial, so stores of them are allocated without clearing
    explicit idx(T both) {
        for (int k = 0; k < N; ++k)
            v[k] = both;
    }
    idx(T a, T b)
        requires(N == 2)
        : v{a, b} {}

    T& operator[](int k) { return v[k]; }
    const T& operator[](int k) const { return v[k]; }
    friend bool operator==(const idx&, const idx&) = default;
};

// One single-precision complex value with FFTW's layout (real, imaginary), so a
// buffer of them can be handed to the FFT as it is.
struct fftw_complex {
    float re;
    float im;
};
static_assert(sizeof(fftw_complex) == 2 * sizeof(float), "FFTW expects two packed floats");

namespace detail {
// Element count of a shape; fills the strides. Negative sizes, and counts whose
// bytes or strides do not fit, throw std::bad_alloc like any failed allocation.
std::uint64_t shape_count(const int* sizes, int n, std::size_t element_size, int* strides);

// Stores from this size up are image-sized: they start on a 2 MB boundary and
// ask the system for huge pages, so filling a fresh one does not fault in
// thousands of small pages.
inline constexpr std::size_t large_store_bytes = std::size_t(8) << 20;
// Uncleared memory of at least the given bytes; std::bad_alloc on failure.
// Freed with free_large.
void* allocate_large(std::size_t bytes);
void free_large(void* p) noexcept;
// Whether freed large blocks wait for the next store of their size (not under
// AddressSanitizer, which must see every free).
bool large_blocks_kept() noexcept;
} // namespace detail

// Dense array of N dimensions (x fastest). It owns its buffer, or is attached to
// one that someone else owns and keeps alive, or is empty (no buffer).
template <class T, int N>
class arrayStore : public ObjectId {
    static_assert(N >= 1 && N <= 3, "one to three dimensions");

public:
    using shape = std::array<int, N>;

    T* data = nullptr;
    bool owned = false;
    // The owned buffer came from detail::allocate_large (else from new[]); a
    // caller that detaches such a buffer frees it with detail::free_large.
    bool large = false;
    int size[N] = {};
    int requested[N] = {};
    int stride[N] = {};
    shape dim_list{};
    std::uint64_t count = 0;

    arrayStore() = default;
    explicit arrayStore(int n0, T* buffer = nullptr, bool own = false)
        requires(N == 1)
    {
        resize(shape{n0}, buffer, own);
    }
    arrayStore(int n0, int n1, T* buffer = nullptr, bool own = false)
        requires(N == 2)
    {
        resize(shape{n0, n1}, buffer, own);
    }
    arrayStore(int n0, int n1, int n2, T* buffer = nullptr, bool own = false)
        requires(N == 3)
    {
        resize(shape{n0, n1, n2}, buffer, own);
    }
    explicit arrayStore(const shape& s, T* buffer = nullptr, bool own = false) {
        init(s, buffer, own);
    }

    // With copy set: an owned copy of the source's values; without: attached to
    // the source's buffer. The name is copied either way.
    arrayStore(const arrayStore& src, bool copy)
        requires(N == 1)
        : ObjectId(src) {
        if (!src.data)
            return;
        if (copy) {
            init(src.dim_list);
            std::copy_n(src.data, src.count, data);
        } else
            init(src.dim_list, src.data, false);
    }

    // No implicit shallow copy; a move hands the buffer over.
    arrayStore(const arrayStore&) = delete;
    arrayStore(arrayStore&& src) noexcept {
        name.swap(src.name);
        data = src.data;
        owned = src.owned;
        large = src.large;
        dim_list = src.dim_list;
        count = src.count;
        for (int k = 0; k < N; ++k) {
            size[k] = src.size[k];
            requested[k] = src.requested[k];
            stride[k] = src.stride[k];
        }
        src.detach();
    }

    // Takes the source's shape when it differs (new owned buffer), then copies its
    // values and name into this store's buffer, attached or not. An empty source
    // stops after the reshape and leaves the name alone.
    arrayStore& operator=(const arrayStore& src) {
        if (this == &src)
            return *this;
        bool same = true;
        for (int k = 0; k < N; ++k)
            same = same && size[k] == src.size[k];
        if (!same) {
            clear();
            init(src.dim_list);
        }
        if (!src.data)
            return *this;
        std::copy_n(src.data, src.count, data);
        name = src.name;
        return *this;
    }

    ~arrayStore() override { clear(); }

    // Sets the shape; adopts the buffer with the flag, or allocates an owned one
    // (contents undefined) when none is given and the count is not 0. A buffer the
    // store still holds is released first, unless it is the one given.
    void init(const shape& s, T* buffer = nullptr, bool own = false) {
        bool from_large = buffer && buffer == data && large; // its own buffer, kept
        if (data) {
            if (owned && data != buffer)
                release(data, large);
            detach();
        }
        int strides[N];
        std::uint64_t n = detail::shape_count(s.data(), N, sizeof(T), strides);
        if (!buffer && n > 0) {
            if constexpr (std::is_trivially_default_constructible_v<T> &&
                          std::is_trivially_destructible_v<T>) {
                if (n * sizeof(T) >= detail::large_store_bytes) {
                    buffer = static_cast<T*>(detail::allocate_large(n * sizeof(T)));
                    from_large = true;
                }
            }
            if (!buffer)
                buffer = new T[n];
            own = true;
        }
        for (int k = 0; k < N; ++k) {
            size[k] = s[k];
            stride[k] = strides[k];
        }
        dim_list = s;
        count = n;
        data = buffer;
        owned = buffer && own;
        large = from_large;
    }

    // Forgets the buffer without freeing it.
    void detach() {
        data = nullptr;
        owned = false;
        large = false;
        dim_list = shape{};
        count = 0;
        for (int k = 0; k < N; ++k) {
            size[k] = 0;
            stride[k] = 0;
        }
    }

    void clear() {
        if (owned)
            release(data, large);
        detach();
    }

    // A single size fits only a one-dimensional store; any other store is left
    // empty and the call fails.
    void resize(int n0, T* buffer = nullptr, bool own = false) {
        if constexpr (N == 1) {
            resize(shape{n0}, buffer, own);
        } else {
            (void)n0, (void)buffer, (void)own;
            clear();
            raise<IndexError>("arrayWorks", 582);
        }
    }
    void resize(int n0, int n1, T* buffer = nullptr, bool own = false)
        requires(N == 2)
    {
        resize(shape{n0, n1}, buffer, own);
    }
    void resize(int n0, int n1, int n2, T* buffer = nullptr, bool own = false)
        requires(N == 3)
    {
        resize(shape{n0, n1, n2}, buffer, own);
    }
    void resize(const shape& s, T* buffer = nullptr, bool own = false) {
        if (data != buffer)
            clear();
        for (int k = 0; k < N; ++k)
            requested[k] = s[k];
        init(s, buffer, own);
    }

    std::uint64_t memory_size() const override { return name.size() + count * sizeof(T); }

    shape dims() const { return dim_list; }
    shape sizes() const {
        shape s;
        for (int k = 0; k < N; ++k)
            s[k] = size[k];
        return s;
    }
    bool empty() const { return data == nullptr; }

    void fill(const T& value) {
        if (data)
            std::fill_n(data, count, value);
    }

    bool inside(int i, int j) const
        requires(N == 2)
    {
        return i >= 0 && i < size[0] && j >= 0 && j < size[1];
    }

    // Unchecked element access: callers keep the indices within the sizes.
    T& operator()(int i)
        requires(N == 1)
    {
        return data[i];
    }
    const T& operator()(int i) const
        requires(N == 1)
    {
        return data[i];
    }
    T& operator()(int i, int j)
        requires(N == 2)
    {
        return data[i + std::ptrdiff_t(j) * stride[1]];
    }
    const T& operator()(int i, int j) const
        requires(N == 2)
    {
        return data[i + std::ptrdiff_t(j) * stride[1]];
    }
    T& operator()(int i, int j, int k)
        requires(N == 3)
    {
        return data[i + std::ptrdiff_t(j) * stride[1] + std::ptrdiff_t(k) * stride[2]];
    }
    const T& operator()(int i, int j, int k) const
        requires(N == 3)
    {
        return data[i + std::ptrdiff_t(j) * stride[1] + std::ptrdiff_t(k) * stride[2]];
    }
    void set(int i, const T& value)
        requires(N == 1)
    {
        data[i] = value;
    }
    void set(int i, int j, const T& value)
        requires(N == 2)
    {
        (*this)(i, j) = value;
    }
    void set(int i, int j, int k, const T& value)
        requires(N == 3)
    {
        (*this)(i, j, k) = value;
    }

    // First element of row j; rows are stride[1] elements apart.
    T* row(int j)
        requires(N == 2)
    {
        return data + std::ptrdiff_t(j) * stride[1];
    }
    const T* row(int j) const
        requires(N == 2)
    {
        return data + std::ptrdiff_t(j) * stride[1];
    }

private:
    static void release(T* buffer, bool from_large) {
        if (from_large)
            detail::free_large(buffer);
        else
            delete[] buffer;
    }
};

// Frees a numeric routine's work array when the routine leaves, also by an exception.
template <class T>
class Array {
public:
    T* data;

    explicit Array(T* fresh) : data(fresh) {}
    virtual ~Array() { delete[] data; }
    Array(const Array&) = delete;
    Array& operator=(const Array&) = delete;
};

} // namespace qor
