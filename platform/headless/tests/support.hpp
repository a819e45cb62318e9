// Helpers shared by the headless front-end's tests: a scratch folder, a Pc driven by a small
// procedure, and snapshots read back from their text.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/headless/headless.hpp"
#include "platform/pc.hpp"

namespace plat::test {

namespace fs = std::filesystem;

// A fresh folder for one test, removed afterwards.
struct TempDir {
    fs::path path;
    TempDir() {
        std::string tmpl = (fs::temp_directory_path() / "headless-XXXXXX").string();
        path = ::mkdtemp(tmpl.data());
    }
    ~TempDir() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
    std::string operator/(const std::string& name) const { return (path / name).string(); }
};

inline std::string read_file(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void write_file(const std::string& name, const std::string& bytes) {
    std::ofstream(name, std::ios::binary) << bytes;
}

struct Snapshot {
    std::string header;
    std::vector<std::string> lines; // rows, with --attrs each followed by its attributes
};

inline std::vector<Snapshot> split_snapshots(const std::string& text) {
    std::vector<Snapshot> out;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("--- snap", 0) == 0)
            out.push_back({line, {}});
        else if (!out.empty())
            out.back().lines.push_back(line);
        else
            ADD_FAILURE() << "text before the first snapshot: " << line;
    }
    return out;
}

// Number of code points in UTF-8 text.
inline std::size_t code_points(const std::string& s) {
    std::size_t n = 0;
    for (unsigned char c : s) n += (c & 0xC0) != 0x80;
    return n;
}

// A Pc on the headless front-end, its snapshots going to a file in a scratch folder.
struct HeadlessTest : ::testing::Test {
    TempDir dir;
    Pc pc;
    HeadlessConfig config;
    std::unique_ptr<Frontend> fe;

    HeadlessTest() { config.out_file = dir / "out.txt"; }

    void start(const std::string& script) {
        KeyScript s;
        auto e = parse_key_script(script, s);
        ASSERT_FALSE(e) << e->message();
        std::string error;
        fe = make_headless(std::move(s), config, pc, error);
        ASSERT_TRUE(fe) << error;
    }

    // Runs a procedure as a program's main body does; returns the exit code.
    int run(const std::function<void(Pc&)>& body) {
        try {
            body(pc);
            return fe->finish(pc, 0);
        } catch (const RunEnd& e) {
            return fe->finish(pc, e.code);
        }
    }

    std::vector<Snapshot> snapshots() { return split_snapshots(read_file(config.out_file)); }

    uint64_t cost(Call c) const { return pc.cost_ns[static_cast<int>(c)]; }
};

inline constexpr uint64_t kMs = 1000000;

} // namespace plat::test
