// The stage passwords: entry k opens stage k. Game content, fixed in the game; held as
// floating-point numbers and compared by value, so "318457", "318457.0" and "3.18457e5" match.
#pragma once
#include <array>

namespace quimbaro {

inline constexpr int kClaves = 14;

// kClave[k - 1] is the password of stage k.
inline constexpr std::array<float, kClaves> kClave = {
    318457.0f, 702169.0f, 459820.0f, 836014.0f, 127593.0f, 964308.0f, 583241.0f,
    270986.0f, 615732.0f, 891045.0f, 346679.0f, 758123.0f, 209864.0f, 537390.0f,
};

// The stage whose password is v, or 0 when none is.
constexpr int etapa_de_clave(double v) {
    int etapa = 0;
    for (int k = 1; k <= kClaves; ++k)
        if (v == static_cast<double>(kClave[k - 1])) etapa = k;
    return etapa;
}

} // namespace quimbaro
