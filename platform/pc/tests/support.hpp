// What the PC's tests share: a front-end that hands over keys one at a time, a PC attached to
// it, and a folder of its own for each test that uses files.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "platform/headless/scripted_keys.hpp"
#include "platform/pc.hpp"

namespace plat::pc_tests {

namespace fs = std::filesystem;

// Keys handed over one at a time whenever the program waits for one.
struct KeysAtRead : ScriptedKeys {
    KeysAtRead() { at_read_only = one_at_a_time = true; }
};

struct PcTest : ::testing::Test {
    KeysAtRead fe;
    Pc pc;
    PcTest() { pc.fe = &fe; }
    std::string row(int y) { return row_text(pc, y); }
};

inline void write_file(const std::string& file_name, const std::string& bytes) {
    std::ofstream(file_name, std::ios::binary) << bytes;
}

struct FileTest : PcTest {
    fs::path dir, prev;
    FileTest() {
        prev = fs::current_path();
        dir = fs::temp_directory_path() /
              ("pc_test_" + std::to_string(::getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir);
        fs::current_path(dir);
    }
    ~FileTest() override {
        fs::current_path(prev);
        fs::remove_all(dir);
    }
    std::string read_all(const std::string& file_name) {
        TextFile t;
        std::string s;
        if (!pc.reset(t, file_name)) return "<none>";
        for (int c; (c = pc.read_char(t)) >= 0;) s.push_back(static_cast<char>(c));
        pc.close(t);
        return s;
    }
};

} // namespace plat::pc_tests
