// Where a failed search got furthest, and what stops the figure there, in words.
#pragma once
#include "checker/busqueda.hpp"
#include "checker/comprobador.hpp"

namespace quimbaro::comprobador {

// Tries every move from the furthest state again and describes the cells around it.
Donde describir(Motor& motor, const Alcanzado& lejano, bool balas);

} // namespace quimbaro::comprobador
