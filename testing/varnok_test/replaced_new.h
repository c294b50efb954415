#pragma once

// The program's operator new and delete, replaced so that a test can count
// the allocations of a call or make one of a given size fail. Include it in
// one source file of a test program only: it defines the replacements.
#include <cstddef>
#include <cstdlib>
#include <new>

namespace varnok_test {

// Allocations made so far.
inline std::size_t allocations = 0;
// While not 0, an allocation of exactly this many bytes throws std::bad_alloc.
inline std::size_t failing_size = 0;

} // namespace varnok_test

void *operator new(std::size_t n) {
    ++varnok_test::allocations;
    if (varnok_test::failing_size != 0 && n == varnok_test::failing_size)
        throw std::bad_alloc();
    if (void *p = std::malloc(n ? n : 1))
        return p;
    throw std::bad_alloc();
}
void *operator new[](std::size_t n) {
    return ::operator new(n);
}
// GCC cannot see that these pair with the replacements above.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void *p) noexcept {
    std::free(p);
}
void operator delete[](void *p) noexcept {
    std::free(p);
}
void operator delete(void *p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void *p, std::size_t) noexcept {
    std::free(p);
}
#pragma GCC diagnostic pop
