/*
 * Builds the libFuzzer target that runs the stage checker's harness.
 */
#include "fuzz/objetivo.hpp"

QUIMBARO_OBJETIVO(arnes::comprobador)
