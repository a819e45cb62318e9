// Text files and the built-in files read in their place.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "platform/pc/tests/support.hpp"

using namespace plat;
using namespace plat::pc_tests;

// Exercises text files through their whole life: reset or rewrite, reading or writing, then close.
// The tests work on real files in the current folder, made with write_file and read back with
// read_all. They pin down where lines, numbers and files end, what a failed open leaves behind,
// and when written text becomes visible. An atomic rewrite shows its result only at the close, and
// open_writes follows each write from open to close.
TEST_F(FileTest, CharactersComeThroughAndCtrlZEnds) {
    struct Case {
        std::string contents, read_back;
    };
    // Byte 0xff has to come back as a character, distinct from the -1 that read_char gives at the
    // end. The explicit length 3 keeps the zero byte from cutting the string short.
    const Case cases[] = {
        {"12\r\n34\r\n", "12\r\n34\r\n"},
        {"12\x1a"
         "34",
         "12"},
        {"", ""},
        {std::string("\x00\xff\x1b", 3), std::string("\x00\xff\x1b", 3)},
    };
    for (const auto& c : cases) {
        write_file("f.txt", c.contents);
        EXPECT_EQ(read_all("f.txt"), c.read_back);
    }
}

TEST_F(FileTest, MissingOrDirectoryFilesFailWithoutHarm) {
    fs::create_directory("dir.pas");
    TextFile t;
    EXPECT_FALSE(pc.reset(t, "nada.pas"));
    // A file that failed to open counts as at its end, so a loop that reads until eof stops at
    // once.
    EXPECT_TRUE(pc.eof(t));
    EXPECT_EQ(pc.read_char(t), -1);
    EXPECT_FALSE(pc.reset(t, "dir.pas"));
    EXPECT_TRUE(pc.eof(t));
    EXPECT_FALSE(pc.reset(t, ""));
    EXPECT_TRUE(pc.exists("dir.pas"));
    EXPECT_FALSE(pc.exists("nada.pas"));
    // Nothing carries over to the next file or the screen.
    write_file("bien.txt", "ok");
    EXPECT_EQ(read_all("bien.txt"), "ok");
    pc.WRITE("sigue");
    EXPECT_EQ(row(1).substr(0, 5), "sigue");
}

TEST_F(FileTest, LinesEndAtAnyLineEndAndAreCut) {
    // Holds all three line ends: CR LF, which must count once, a lone LF and a lone CR.
    write_file("l.dat",
               "etapa1.pas\r\nsegunda\nterc\rcuarta-muy-larga-de-mas-de-treinta-letras-x\r\n");
    TextFile t;
    ASSERT_TRUE(pc.reset(t, "l.dat"));
    EXPECT_EQ(pc.read_line(t, 30), "etapa1.pas");
    EXPECT_EQ(pc.read_line(t, 30), "segunda");
    EXPECT_EQ(pc.read_line(t, 30), "terc");
    // Exactly 30 characters; the rest of the long line is skipped rather than returned as the next
    // line, which is why eof follows.
    EXPECT_EQ(pc.read_line(t, 30), "cuarta-muy-larga-de-mas-de-tre");
    EXPECT_TRUE(pc.eof(t));
    EXPECT_EQ(pc.read_line(t, 30), "");
}

TEST_F(FileTest, NumbersSkipBlanksAndBadOnesReadZero) {
    struct Case {
        std::string text;
        double value;
    };
    // Blanks before a number include line ends, and the whole word up to the next blank must be a
    // number, so 12abc reads 0 and not 12. A point needs a digit after it but not before it, and a
    // value too large for a double reads 0.
    const Case cases[] = {
        {"14\r\n", 14},
        {"  \r\n  7 x", 7},
        {"2.5", 2.5},
        {"-3", -3},
        {"1e2", 100},
        {"catorce", 0},
        {"", 0},
        {"12abc", 0},
        {".5", 0.5},
        {"5.", 0},
        {"0x10", 0},
        {"inf", 0},
        {"1e999", 0},
        {"+8", 8},
        {"\x1a"
         "9",
         0},
    };
    for (const auto& c : cases) {
        write_file("n.dat", c.text);
        TextFile t;
        ASSERT_TRUE(pc.reset(t, "n.dat"));
        EXPECT_DOUBLE_EQ(pc.read_number(t), c.value) << c.text;
        pc.close(t);
    }
}

TEST_F(FileTest, AtomicWriteReplacesOnlyWhenComplete) {
    write_file("e.pas", "viejo");
    TextFile t;
    ASSERT_TRUE(pc.rewrite(t, "e.pas", true));
    EXPECT_TRUE(pc.write(t, "nuevo"));
    EXPECT_EQ(read_all("e.pas"), "viejo"); // the old file stays until the close
    EXPECT_TRUE(pc.close(t));
    EXPECT_EQ(read_all("e.pas"), "nuevo");
    int rest = 0;
    // Counts every other entry in the folder, so a leftover temporary file would show up.
    for (auto& e : fs::directory_iterator(".")) rest += e.path().filename() != "e.pas";
    EXPECT_EQ(rest, 0);
    // A fixed mask makes the expected mode independent of the environment: 0666 without 022 is
    // 0644. The old mask is put back because it belongs to the whole process.
    mode_t mask = ::umask(022);
    TextFile u;
    ASSERT_TRUE(pc.rewrite(u, "e.pas", true));
    EXPECT_TRUE(pc.close(u));
    ::umask(mask);
    EXPECT_EQ(fs::status("e.pas").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                  fs::perms::others_read);
}

TEST_F(FileTest, WritesToAFileThatDidNotOpenFail) {
    TextFile t;
    EXPECT_FALSE(pc.rewrite(t, "no/existe/e.pas", true));
    EXPECT_FALSE(pc.write(t, "x"));
    EXPECT_FALSE(pc.close(t));
    TextFile u;
    ASSERT_TRUE(pc.rewrite(u, "bien.pas"));
    EXPECT_TRUE(pc.write(u, "x"));
    EXPECT_TRUE(pc.write_line_end(u));
    EXPECT_TRUE(pc.close(u));
    // A line end is written as CR LF.
    EXPECT_EQ(read_all("bien.pas"), "x\r\n");
}

// A front-end asked to end the program waits while this count is above 0.
TEST_F(FileTest, OpenWritesAreCountedUntilTheirClose) {
    write_file("l.pas", "x");
    TextFile a, b, r;
    EXPECT_FALSE(pc.rewrite(a, "no/existe/e.pas", true));
    EXPECT_EQ(pc.open_writes, 0) << "a file that did not open is not being written";
    ASSERT_TRUE(pc.rewrite(a, "a.pas", true));
    ASSERT_TRUE(pc.rewrite(b, "b.pas"));
    ASSERT_TRUE(pc.reset(r, "l.pas"));
    EXPECT_EQ(pc.open_writes, 2) << "reading is no write";
    // Closing b.pas takes one off and opening c.pas adds one, so the count stays at 2.
    ASSERT_TRUE(pc.rewrite(b, "c.pas")); // the same file again closes the first
    EXPECT_EQ(pc.open_writes, 2);
    EXPECT_TRUE(pc.close(a));
    // The second close reports failure and must not lower the count again.
    EXPECT_FALSE(pc.close(a)) << "closed twice";
    EXPECT_EQ(pc.open_writes, 1);
    ASSERT_TRUE(pc.reset(b, "l.pas")); // reading it now closes the write
    EXPECT_EQ(pc.open_writes, 0);
    pc.close(b);
    pc.close(r);
    EXPECT_EQ(pc.open_writes, 0);
}

TEST_F(FileTest, BuiltInFilesAreReadInsteadOfTheFolder) {
    // Static because pc keeps a pointer to the list, and the fixture outlives this function's
    // locals.
    static const std::vector<std::pair<std::string, std::string_view>> built_in = {
        {"etapas.dat", "a.pas\r\n"}, {"vacio", ""}};
    // Same name as a built-in file but other contents, so the read shows which one wins.
    write_file("etapas.dat", "otro");
    pc.overlay = &built_in;
    EXPECT_EQ(read_all("etapas.dat"), "a.pas\r\n");
    // An empty built-in file still exists and opens; it is not treated as missing.
    EXPECT_EQ(read_all("vacio"), "");
    EXPECT_TRUE(pc.exists("vacio"));
}

TEST_F(FileTest, AtomicWriteWorksForTheLongestNames) {
    // 5 + 240 + 4 = 249 characters, close to the usual limit of 255 for a file name, so a
    // temporary name made by adding a longer suffix would not fit.
    const std::string long_name = "etapa" + std::string(240, '7') + ".pas";
    TextFile t;
    ASSERT_TRUE(pc.rewrite(t, long_name, true));
    EXPECT_TRUE(pc.write(t, "x"));
    EXPECT_TRUE(pc.close(t));
    EXPECT_EQ(read_all(long_name), "x");
}

TEST_F(FileTest, NamedPipeInPlaceOfAFileNeitherHangsNorReads) {
    // Opening a pipe normally blocks until something opens its other end, so a plain open here
    // could wait forever.
    ASSERT_EQ(::mkfifo("tubo.pas", 0600), 0);
    TextFile t;
    EXPECT_FALSE(pc.reset(t, "tubo.pas"));
    EXPECT_FALSE(pc.rewrite(t, "tubo.pas"));
    TextFile u;
    ASSERT_TRUE(pc.rewrite(u, "tubo.pas", true)); // the new file takes the pipe's place
    EXPECT_TRUE(pc.write(u, "x"));
    EXPECT_TRUE(pc.close(u));
    EXPECT_EQ(read_all("tubo.pas"), "x");
}
