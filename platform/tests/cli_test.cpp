/*
 * Tests the command line in the three stages a program goes through: parse_options reads the
 * shared options, check_rest judges the arguments left over, and make_frontend builds the
 * front-end from the result. Parsing and checking return an optional exit code, where no value
 * means carry on. The helpers capture what is printed, so the tests can check the messages along
 * with the codes. The front-end tests work on files in a temporary directory and then read keys
 * through the Pc to see that the script reached it.
 */
#include "platform/cli.hpp"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "platform/headless/tests/support.hpp"

using namespace plat;
using namespace plat::test;

namespace {

// The game's usage text names --check, and the tests rely on that option being known for this
// program and unknown for the editor.
const ProgramInfo kGame{"quimbaro", "A game.", "  --check FILE...      check stage files\n", 25};
const ProgramInfo kEditor{"brevanto", "An editor.", "", 50};

// What one parse left behind: rc is the exit code when the program should stop, and empty when it
// should go on with the options in o.
struct Parsed {
    std::optional<int> rc;
    Options o;
    std::string out, err;
};

Parsed parse(std::vector<std::string> args, const ProgramInfo& info = kGame) {
    // The name goes in as argv[0] before any pointer is taken, as inserting later could move the
    // strings and leave the pointers dangling.
    args.insert(args.begin(), info.name);
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    Parsed p;
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    p.rc = parse_options(static_cast<int>(argv.size()), argv.data(), info, p.o);
    // Both captures have to end here: the test library allows only one of each at a time, and the
    // next parse starts them again.
    p.err = ::testing::internal::GetCapturedStderr();
    p.out = ::testing::internal::GetCapturedStdout();
    return p;
}

} // namespace

TEST(ParseOptions, ReadsEveryOption) {
    // Mixes the two ways of giving a value, "--keys k.txt" and "--out=o.txt". The seed is 2^64 -
    // 1, the largest that fits, so reading it through a signed type would fail.
    auto p = parse({"--headless", "--keys", "k.txt", "--out=o.txt", "--attrs", "--png", "--idle",
                    "0", "--seed", "18446744073709551615", "--speed=250"});
    ASSERT_FALSE(p.rc) << p.err;
    EXPECT_TRUE(p.o.headless);
    EXPECT_EQ(p.o.keys_file, "k.txt");
    EXPECT_EQ(p.o.out_file, "o.txt");
    EXPECT_TRUE(p.o.attrs);
    EXPECT_TRUE(p.o.png);
    EXPECT_EQ(p.o.idle_ms, 0);
    EXPECT_EQ(p.o.seed, UINT64_MAX);
    EXPECT_EQ(p.o.speed, 250);
    EXPECT_TRUE(p.o.rest.empty());

    // With no arguments the idle time has a default, while seed and speed stay unset, so that
    // later code can tell "not given" from a value.
    auto none = parse({});
    ASSERT_FALSE(none.rc);
    EXPECT_FALSE(none.o.headless);
    EXPECT_EQ(none.o.idle_ms, 2000);
    EXPECT_FALSE(none.o.seed);
    EXPECT_FALSE(none.o.speed);

    // Recording is accepted without --headless, for the terminal here and for the window below;
    // the next test has it refused together with --headless.
    auto terminal = parse({"--record", "r.keys", "--seed", "4"});
    ASSERT_FALSE(terminal.rc) << terminal.err;
    EXPECT_EQ(terminal.o.record_file, "r.keys");
    EXPECT_EQ(terminal.o.seed, 4u);
    EXPECT_FALSE(terminal.o.window);

    auto window = parse({"--window", "--record", "r.keys", "--speed", "50"});
    ASSERT_FALSE(window.rc) << window.err;
    EXPECT_TRUE(window.o.window);
    EXPECT_EQ(window.o.record_file, "r.keys");
}

TEST(ParseOptions, BadArgumentsEndWithCode2AndAMessage) {
    struct Case {
        std::vector<std::string> args;
        const char* said; // part of the message
    };
    // Some are wrong by themselves, others only in company: --keys and --png need --headless, and
    // --window excludes it. The seed is 2^64, one more than fits, and must be refused rather than
    // wrap round to 0. "--keys" at the end lacks its value.
    const Case cases[] = {
        {{"--bogus"}, "--bogus"},
        {{"-x"}, "-x"},
        {{"stray"}, "stray"},
        {{"--headless", "--keys"}, "--keys"},
        {{"--headless", "--idle", "-1"}, "-1"},
        {{"--headless", "--idle", "1000000001"}, "1000000001"},
        {{"--seed", "18446744073709551616"}, "18446744073709551616"},
        {{"--seed", "0x10"}, "0x10"},
        {{"--speed", "0"}, "--speed"},
        {{"--speed", "100001"}, "--speed"},
        {{"--speed", ""}, "--speed"},
        {{"--attrs=yes", "--headless"}, "--attrs"},
        {{"--keys", "k.txt"}, "--headless"},
        {{"--png"}, "--headless"},
        {{"--headless", "--record", "r"}, "--record"},
        {{"--window", "--headless"}, "--window"},
        {{"--window=yes"}, "--window"},
        {{"--check", "a"}, "--check"}, // the editor has no --check
    };
    for (const auto& c : cases) {
        auto p = parse(c.args, kEditor);
        EXPECT_EQ(p.rc, 2) << c.args[0];
        EXPECT_NE(p.err.find(c.said), std::string::npos) << p.err;
        // The message has to name the program as well as the argument, and go to the error output
        // alone.
        EXPECT_NE(p.err.find("brevanto"), std::string::npos) << p.err;
        EXPECT_TRUE(p.out.empty());
    }
}

TEST(ParseOptions, HelpListsEveryOption) {
    for (const auto* info : {&kGame, &kEditor}) {
        auto p = parse({"--help"}, *info);
        EXPECT_EQ(p.rc, 0);
        EXPECT_TRUE(p.err.empty()) << p.err;
        // Searching backwards from position 0 can match only at the start, so this checks that the
        // help begins with the usage line.
        EXPECT_EQ(p.out.rfind(std::string("Usage: ") + info->name, 0), 0u) << p.out;
        for (const char* o : {"--headless", "--keys FILE", "--out FILE", "--attrs", "--png",
                              "--idle MS", "--seed N", "--speed PERCENT", "--record FILE",
                              "--window", "-h, --help", "-V, --version"})
            EXPECT_NE(p.out.find(o), std::string::npos) << o;
        EXPECT_NE(p.out.find(info->summary), std::string::npos);
        // The option must show up in the game's help and be absent from the editor's: equality
        // checks both directions at once.
        EXPECT_EQ(p.out.find("--check") != std::string::npos, info == &kGame);
        // A help that fits the narrowest terminal the programs run in.
        std::size_t start = 0;
        // Steps from one newline to the next; the newline itself is not counted, so a line of
        // exactly 80 characters passes.
        for (auto end = p.out.find('\n'); end != std::string::npos;
             start = end + 1, end = p.out.find('\n', start))
            EXPECT_LE(end - start, 80u) << p.out.substr(start, end - start);
    }
}

TEST(ParseOptions, VersionNamesTheProgramAndItsVersion) {
    for (const auto* info : {&kGame, &kEditor}) {
        auto p = parse({"--version"}, *info);
        EXPECT_EQ(p.rc, 0);
        EXPECT_TRUE(p.err.empty()) << p.err;
        // "brevanto 1.2.3" on the first line, as tools that read versions expect.
        auto first = p.out.substr(0, p.out.find('\n'));
        auto prefix = std::string(info->name) + " ";
        ASSERT_EQ(first.rfind(prefix, 0), 0u) << p.out;
        auto version = first.substr(prefix.size());
        // Two dots and otherwise only digits: a suffix such as "-beta" would fail.
        int dots = 0;
        for (char c : version) {
            dots += c == '.';
            EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(c)) || c == '.') << first;
        }
        EXPECT_EQ(dots, 2) << first;
        EXPECT_NE(p.out.find(info->summary), std::string::npos) << p.out;
        EXPECT_EQ(p.out.back(), '\n');
    }
}

TEST(ParseOptions, ShortFormsOfHelpAndVersion) {
    for (const auto* info : {&kGame, &kEditor}) {
        EXPECT_EQ(parse({"-h"}, *info).out, parse({"--help"}, *info).out);
        EXPECT_EQ(parse({"-V"}, *info).out, parse({"--version"}, *info).out);
        // Help wins even after another option has been read, and still ends with code 0.
        EXPECT_EQ(parse({"--headless", "-h"}, *info).rc, 0);
    }
    // Only the exact short forms: others stay unknown, and after "--" or a program option
    // they are file names like any other.
    for (const char* bad : {"-v", "-H", "-hV", "-h=1"}) EXPECT_EQ(parse({bad}).rc, 2) << bad;
    auto check = parse({"--check", "-h"});
    ASSERT_FALSE(check.rc) << check.out;
    EXPECT_EQ(check.o.rest, (std::vector<std::string>{"--check", "-h"}));
    // The "--" is dropped from what is left over, whereas a program option such as --check stays
    // as its first entry, since the program needs to see it.
    auto dashes = parse({"--", "-V"}, kEditor);
    ASSERT_FALSE(dashes.rc) << dashes.out;
    EXPECT_EQ(dashes.o.rest, (std::vector<std::string>{"-V"}));
}

TEST(ParseOptions, ProgramOptionsTakeTheRestOfTheLine) {
    // Reading stops at --check: the seed before it is taken, but the --headless after it is passed
    // on as an argument and does not switch the mode.
    auto p = parse({"--seed", "3", "--check", "a.pas", "--headless", "b.pas"});
    ASSERT_FALSE(p.rc) << p.err;
    EXPECT_EQ(p.o.rest, (std::vector<std::string>{"--check", "a.pas", "--headless", "b.pas"}));
    EXPECT_FALSE(p.o.headless);
    EXPECT_EQ(p.o.seed, 3u);
    auto dashes = parse({"--", "--x", "y"}, kEditor);
    ASSERT_FALSE(dashes.rc);
    EXPECT_EQ(dashes.o.rest, (std::vector<std::string>{"--x", "y"}));
}

// A program's usage that names shared options (its own take them too) leaves them shared.
TEST(ParseOptions, SharedOptionsNamedInTheProgramsUsageStayShared) {
    // The usage line holds --seed in brackets next to --check. Taking each option named there for
    // the program's own would make "--seed 3" land in rest.
    const ProgramInfo info{"quimbaro", "A game.", "  quimbaro --check [--seed N] FILE...\n", 25};
    auto p = parse({"--seed", "3", "--speed=50"}, info);
    ASSERT_FALSE(p.rc) << p.err;
    EXPECT_EQ(p.o.seed, 3u);
    EXPECT_EQ(p.o.speed, 50);
    EXPECT_TRUE(p.o.rest.empty());
    auto check = parse({"--check", "--seed", "4", "a.pas"}, info);
    ASSERT_FALSE(check.rc) << check.err;
    EXPECT_EQ(check.o.rest, (std::vector<std::string>{"--check", "--seed", "4", "a.pas"}));
    // The place on the line decides: after --check the same option belongs to the program, and the
    // shared seed stays unset.
    EXPECT_FALSE(check.o.seed);
}

namespace {

// Starts each test with a headless set of options writing to a file in its own directory; a test
// changes the options it needs and then calls make. The code starts at -1, a value no test
// expects, so a refusal that forgot to set it would be noticed.
struct MakeFrontend : ::testing::Test {
    TempDir dir;
    Pc pc;
    Options o;
    int code = -1;
    std::string err;
    MakeFrontend() {
        o.headless = true;
        o.out_file = dir / "out.txt";
    }
    // Builds the front-end for the fixture's Pc and keeps the error text in err. The result is
    // null when the options are refused, with the exit code in code.
    std::unique_ptr<Frontend> make(const ProgramInfo& info = kGame) {
        ::testing::internal::CaptureStderr();
        auto fe = make_frontend(o, info, pc, code);
        err = ::testing::internal::GetCapturedStderr();
        return fe;
    }
};

} // namespace

TEST_F(MakeFrontend, AMalformedScriptNamesLineAndToken) {
    o.keys_file = dir / "k.txt";
    // The bad token is on the third line, after a comment line, so comments must count as lines
    // for the message to point to the right place.
    write_file(o.keys_file, "a b\n# fine\n  Enter Fo0 c\n");
    EXPECT_FALSE(make());
    EXPECT_EQ(code, 2);
    EXPECT_NE(err.find("quimbaro"), std::string::npos) << err;
    EXPECT_NE(err.find("line 3"), std::string::npos) << err;
    EXPECT_NE(err.find("'Fo0'"), std::string::npos) << err;
    // After a refusal the Pc must not be left pointing at a front-end that does not exist.
    EXPECT_EQ(pc.fe, nullptr);
}

TEST_F(MakeFrontend, AnUnreadableScriptIsRefused) {
    // A directory is tried too, because on some systems it can be opened for reading and fails
    // only when read.
    for (std::string name : {dir / "missing.txt", dir.path.string()}) {
        o.keys_file = name;
        // Reset for each name, or the second round could pass on the code left by the first.
        code = -1;
        EXPECT_FALSE(make());
        EXPECT_EQ(code, 2);
        EXPECT_NE(err.find(name), std::string::npos) << err;
    }
}

TEST_F(MakeFrontend, ScriptFromAFileOrStandardInputDrivesThePc) {
    write_file(dir / "k.txt", "seed:5 x Up");
    for (std::string keys : {dir / "k.txt", std::string("-")}) {
        // Each round needs its own Pc: the first one is at the end of its script by the time the
        // second begins.
        Pc p;
        o.keys_file = keys;
        if (keys == "-") {
            // Points standard input at the same script, so "-" must give the same keys. It stays
            // redirected after this, which is why this round comes last.
            ASSERT_TRUE(std::freopen((dir / "k.txt").c_str(), "rb", stdin));
        }
        ::testing::internal::CaptureStderr();
        auto fe = make_frontend(o, kGame, p, code);
        err = ::testing::internal::GetCapturedStderr();
        ASSERT_TRUE(fe) << err;
        EXPECT_EQ(p.fe, fe.get());
        EXPECT_EQ(p.session_seed, 5u);
        EXPECT_EQ(p.READKEY(), 'x');
        // An extended key arrives as two reads, a 0 and then its scan code, 72 for Up. The read
        // after the last key ends the run by throwing.
        EXPECT_EQ(p.READKEY(), 0);
        EXPECT_EQ(p.READKEY(), 72);
        EXPECT_THROW(p.READKEY(), RunEnd);
    }
}

TEST_F(MakeFrontend, NoScriptIsAnEmptyOneWithTheFixedSeed) {
    auto fe = make();
    ASSERT_TRUE(fe) << err;
    // Without a script or options the seed is fixed, so headless runs can be repeated. The first
    // read finds no key and ends the run at once.
    EXPECT_EQ(pc.session_seed, 0u);
    EXPECT_EQ(pc.speed_percent, 100);
    EXPECT_THROW(pc.READKEY(), RunEnd);
}

TEST_F(MakeFrontend, OptionsWinOverTheScript) {
    o.keys_file = dir / "k.txt";
    // The script sets both values too, so the checks below fail if it is applied after the
    // options.
    write_file(o.keys_file, "seed:5 speed:300");
    o.seed = 11;
    o.speed = 50;
    auto fe = make();
    ASSERT_TRUE(fe) << err;
    EXPECT_EQ(pc.session_seed, 11u);
    EXPECT_EQ(pc.speed_percent, 50);
    // Half the speed makes each call cost twice as much time, so the option has to reach the cost
    // table as well as the percentage.
    EXPECT_EQ(pc.cost_ns[0], kCallCostNs[0] * 2);
}

TEST_F(MakeFrontend, AnOutputThatCannotBeWrittenIsRefused) {
    // The directories in this path do not exist, so the file cannot be created. The refusal has to
    // come when the front-end is made, before the program has run.
    o.out_file = dir / "no/such/out.txt";
    EXPECT_FALSE(make());
    EXPECT_EQ(code, 2);
    EXPECT_NE(err.find("no/such/out.txt"), std::string::npos) << err;
}

// Without a display (or without the window front-end) --window says so in one line, exit 1.
TEST_F(MakeFrontend, AWindowWithoutADisplayIsRefusedInOneLine) {
    o.headless = false;
    o.window = true;
    // Copied into strings before the variables are removed, because the pointers getenv returns
    // may not stay valid after that.
    std::string display = getenv("DISPLAY") ? getenv("DISPLAY") : "";
    std::string wayland = getenv("WAYLAND_DISPLAY") ? getenv("WAYLAND_DISPLAY") : "";
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    auto fe = make(kEditor);
    // Put back before the checks, so that later tests in this process see the environment as it
    // was.
    if (!display.empty()) setenv("DISPLAY", display.c_str(), 1);
    if (!wayland.empty()) setenv("WAYLAND_DISPLAY", wayland.c_str(), 1);
    EXPECT_FALSE(fe);
    EXPECT_EQ(code, 1);
    EXPECT_EQ(err.rfind("brevanto: ", 0), 0u) << err;
    // One newline in all: the message is a single line, without the usage text after it.
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_EQ(pc.fe, nullptr);
}

// Arguments left over are refused, in the editor too; the stage checker takes --seed and
// --speed alone of the shared options.
TEST(ParseOptions, WhatIsLeftOverIsCheckedByTheProgram) {
    // A command line that parse_options accepts, with the code and message that check_rest should
    // then give.
    struct Caso {
        std::vector<std::string> args;
        const ProgramInfo* info;
        std::optional<int> rc;
        const char* said;
    } casos[] = {
        {{"--", "x"}, &kEditor, 2, "unexpected argument 'x'"},
        {{"--seed", "1", "--", "x"}, &kGame, 2, "unexpected argument 'x'"},
        {{"--", "--check", "a"}, &kEditor, 2, "unexpected argument '--check'"},
        {{"--window", "--check", "a"}, &kGame, 2, "option '--window' cannot be used with --check"},
        {{"--record", "r", "--check", "a"}, &kGame, 2, "'--record'"},
        {{"--headless", "--check", "a"}, &kGame, 2, "'--headless'"},
        {{"--seed", "2", "--speed=50", "--check", "a"}, &kGame, std::nullopt, ""},
        {{"--check", "--window", "a"}, &kGame, std::nullopt, ""}, // the checker's own to read
        {{"--", "--check", "a"}, &kGame, std::nullopt, ""},
        {{"--window"}, &kEditor, std::nullopt, ""},
    };
    // Takes both stages in order. For "--window --check a", parsing succeeds with window set and
    // "--check a" left over; the check then refuses the pair. With "--check --window a" the window
    // option is itself left over, so nothing clashes.
    for (const auto& c : casos) {
        auto p = parse(c.args, *c.info);
        ASSERT_FALSE(p.rc) << p.err;
        ::testing::internal::CaptureStderr();
        // The list names the options the program handles itself: left-over arguments may start
        // with one of these, even after "--", while the editor has none and refuses whatever is
        // left.
        auto rc = check_rest(*c.info, p.o,
                             c.info == &kGame ? std::initializer_list<std::string_view>{"--check"}
                                              : std::initializer_list<std::string_view>{});
        std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(rc, c.rc) << c.args[0] << " " << c.args[1];
        EXPECT_NE(err.find(c.said), std::string::npos) << err;
        // A message must come with each refusal and with nothing else, so an accepted line stays
        // silent.
        EXPECT_EQ(err.empty(), !c.rc) << err;
    }
}
