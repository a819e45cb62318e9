/*
 * Builds the libFuzzer target that runs the number readers' harness.
 */
#include "fuzz/objetivo.hpp"

QUIMBARO_OBJETIVO(arnes::numero)
