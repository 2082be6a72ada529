// Running out of memory on demand: while an AllocationCap lives, every
// operator new asking for more than its cap throws std::bad_alloc, as a
// large allocation does when memory runs out. Replaces the global operator
// new and delete, so include it in exactly one source file of a test program.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <new>

namespace quelix::test {

inline std::size_t& allocation_cap() {
    static std::size_t cap = std::numeric_limits<std::size_t>::max();
    return cap;
}

class AllocationCap {
public:
    explicit AllocationCap(std::size_t bytes) { allocation_cap() = bytes; }
    ~AllocationCap() { allocation_cap() = std::numeric_limits<std::size_t>::max(); }
    AllocationCap(const AllocationCap&) = delete;
    AllocationCap& operator=(const AllocationCap&) = delete;
};

inline void* capped_allocation(std::size_t size) {
    if (size > allocation_cap()) return nullptr;
    return std::malloc(size == 0 ? 1 : size);
}

}  // namespace quelix::test

void* operator new(std::size_t size) {
    if (void* p = quelix::test::capped_allocation(size)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
    if (void* p = quelix::test::capped_allocation(size)) return p;
    throw std::bad_alloc();
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return quelix::test::capped_allocation(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return quelix::test::capped_allocation(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
