// Counts every allocation of a program by replacing its global operator new. Include it in
// exactly one source file of a program; g_reservas is the count so far.
#pragma once
#include <atomic>
#include <cstdlib>
#include <new>

inline std::atomic<long> g_reservas{0};

namespace reservas_detalle {
// Out of line, so that the compiler does not pair the free with a new it inlined.
[[gnu::noinline]] inline void liberar(void* p) noexcept {
    std::free(p);
}
} // namespace reservas_detalle

void* operator new(std::size_t n) {
    ++g_reservas;
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n) {
    return operator new(n);
}
void operator delete(void* p) noexcept {
    reservas_detalle::liberar(p);
}
void operator delete[](void* p) noexcept {
    reservas_detalle::liberar(p);
}
void operator delete(void* p, std::size_t) noexcept {
    reservas_detalle::liberar(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    reservas_detalle::liberar(p);
}
