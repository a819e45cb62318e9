/*
 * Checks what the key recorder leaves on disk by driving a Recorder through open and key and then
 * reading the file, once through parse_key_script and once as raw text. The other tests make open
 * fail, and look at is_open or at the message record_problem builds from errno. Tests that write
 * keys hold the Recorder in an inner scope, so it is destroyed before the file is read.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

#include "platform/headless/keyscript.hpp"
#include "platform/pc.hpp"
#include "platform/realtime/record.hpp"

namespace {

using plat::Recorder;

TEST(Record, WritesOneTokenPerKeyThatReadsBack) {
    char dir[] = "/tmp/recordXXXXXX";
    ASSERT_NE(::mkdtemp(dir), nullptr);
    std::string path = std::string(dir) + "/keys.txt";
    {
        plat::Recorder r;
        ASSERT_TRUE(r.open(path, "quimbaro", 7, 150));
        r.key(100, '6');
        r.key(100, plat::kExtended | 3); // no name of its own: one key all the same
        r.key(350, '#');
    }
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    plat::KeyScript s;
    auto e = plat::parse_key_script(text.str(), s);
    ASSERT_FALSE(e) << e->message();
    ASSERT_EQ(s.keys.size(), 3u) << text.str();
    // The recorder takes times in milliseconds and the script holds nanoseconds, so 350 comes back
    // as 350'000'000. Two keys at the same time must stay two entries in their order.
    const uint16_t keys[] = {'6', plat::kExtended | 3, '#'};
    const uint64_t times[] = {100'000'000, 100'000'000, 350'000'000};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(s.keys[i].key, keys[i]) << i;
        EXPECT_EQ(s.keys[i].t_ns, times[i]) << i;
    }
    EXPECT_EQ(s.seed, 7u);
    EXPECT_EQ(s.speed, 150);
    std::remove(path.c_str());
    ::rmdir(dir);
}

TEST(Record, WritesWaitsBetweenKeysAfterSeedAndSpeed) {
    std::string path = testing::TempDir() + "record_test.keys";
    {
        Recorder r;
        ASSERT_TRUE(r.open(path, "quimbaro", 42, 150));
        r.key(120, '6');
        r.key(120, '6');
        r.key(1500, plat::kExtended | 72);
        r.key(1501, 27);
    }
    std::FILE* f = std::fopen(path.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    std::string text;
    char buf[256];
    while (std::size_t n = std::fread(buf, 1, sizeof buf, f)) text.append(buf, n);
    std::fclose(f);
    std::remove(path.c_str());
    // The first line is skipped and the rest compared exactly. Waits are gaps between keys, not
    // times since the start: 1500 after 120 gives wait:1380, and a gap of zero writes no wait at
    // all.
    EXPECT_EQ(text.substr(text.find('\n') + 1),
              "seed:42\nspeed:150\nwait:120 6\n6\nwait:1380 Up\nwait:1 Esc\n");
}

TEST(Record, RefusesAFileItCannotCreate) {
    Recorder r;
    EXPECT_FALSE(r.open("/nonexistent-folder/x.keys", "quimbaro", 1, 100));
    EXPECT_FALSE(r.is_open());
}

// What is wrong with a path the record cannot be written to, said as such.
TEST(Record, SaysWhatIsWrongWithThePath) {
    char dir[] = "/tmp/recordXXXXXX";
    ASSERT_NE(::mkdtemp(dir), nullptr);
    const std::string d = dir;
    std::ofstream(d + "/file") << "x";
    struct Case {
        std::string path, says;
    } cases[] = {
        {d + "/missing/dir/x.keys", "the folder \"" + d + "/missing/dir\" does not exist"},
        {d, "it is a folder; name a file to write the keys to"},
        {d + "/", "it is a folder; name a file to write the keys to"},
        {d + "/file/x.keys", "Not a directory"},
    };
    for (const auto& c : cases) {
        Recorder r;
        // The reason travels in errno from the failed open to record_problem, so no call that may
        // change errno belongs between the two.
        ASSERT_FALSE(r.open(c.path, "quimbaro", 1, 100)) << c.path;
        EXPECT_EQ(plat::record_problem(c.path, errno), c.says) << c.path;
    }
    // rmdir removes only an empty folder, so the file has to go first.
    std::remove((d + "/file").c_str());
    ::rmdir(dir);
}

} // namespace
