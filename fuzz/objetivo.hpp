// The libFuzzer entry points of a target: one harness run per input, a broken rule reported
// and turned into a crash so that libFuzzer keeps the input.
#pragma once
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "fuzz/arnes/arnes.hpp"

// Runs in a fresh scratch folder (under $TMPDIR), removed at a normal end, so the programs
// find no files but the input's and what they write themselves stays out of the way.
#define QUIMBARO_OBJETIVO(arnes_fn)                                                                \
    extern "C" int LLVMFuzzerInitialize(int*, char***) {                                           \
        static std::string dir;                                                                    \
        const char* tmp = std::getenv("TMPDIR");                                                   \
        dir = std::string(tmp && *tmp ? tmp : "/tmp") + "/quimbaro-fuzz-XXXXXX";                   \
        if (!::mkdtemp(dir.data()) || ::chdir(dir.c_str()) != 0) std::abort();                     \
        std::atexit([] { std::filesystem::remove_all(dir); });                                     \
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
