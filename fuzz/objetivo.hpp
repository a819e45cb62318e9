// The libFuzzer entry points of a target: one harness run per input, a broken rule reported
// and turned into a crash so that libFuzzer keeps the input.
#pragma once
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "fuzz/arnes/arnes.hpp"

// Runs in a fresh scratch folder, so the programs find no files but the input's and what
// they write themselves stays out of the way.
#define QUIMBARO_OBJETIVO(arnes_fn)                                                                \
    extern "C" int LLVMFuzzerInitialize(int*, char***) {                                           \
        char dir[] = "/tmp/quimbaro-fuzz-XXXXXX";                                                  \
        if (!::mkdtemp(dir) || ::chdir(dir) != 0) std::abort();                                    \
        return 0;                                                                                  \
    }                                                                                              \
    extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {                      \
        const std::string fallo = arnes_fn(arnes::Entrada(data, size));                            \
        if (!fallo.empty()) {                                                                      \
            std::fprintf(stderr, "broken rule: %s\n", fallo.c_str());                              \
            std::abort();                                                                          \
        }                                                                                          \
        return 0;                                                                                  \
    }
