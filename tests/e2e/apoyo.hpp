// What the end-to-end tests share: running a program as a shell would, and a folder of its own
// for each test, made current while the test runs.
#pragma once
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace e2e {

namespace fs = std::filesystem;

struct Salida {
    int codigo = -1;
    std::string texto; // standard output and standard error together
};

inline Salida ejecutar(const std::string& orden) {
    Salida s;
    FILE* p = ::popen((orden + " 2>&1").c_str(), "r");
    if (!p) return s;
    std::array<char, 4096> buf;
    std::size_t n;
    while ((n = std::fread(buf.data(), 1, buf.size(), p)) > 0) s.texto.append(buf.data(), n);
    int st = ::pclose(p);
    s.codigo = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return s;
}

// Named after the suite and the test, so that two suites' tests of one name never share it.
struct Carpeta {
    fs::path dir, prev;
    Carpeta() {
        const auto* t = ::testing::UnitTest::GetInstance()->current_test_info();
        prev = fs::current_path();
        dir = fs::temp_directory_path() /
              ("e2e_" + std::to_string(::getpid()) + "_" + t->test_suite_name() + "." + t->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        fs::current_path(dir);
    }
    ~Carpeta() {
        fs::current_path(prev);
        fs::remove_all(dir);
    }
    void archivo(const std::string& nombre, const std::string& bytes) {
        std::ofstream(nombre, std::ios::binary) << bytes;
    }
    std::string leer(const std::string& nombre) {
        std::ifstream f(nombre, std::ios::binary);
        std::stringstream ss;
        ss << f.rdbuf();
        return ss.str();
    }
};

} // namespace e2e
