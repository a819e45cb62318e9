/*
 * Checks the pictures and the fonts they are drawn with: the palette, PNG names, PSF parsing, and
 * the PNG files a headless run writes beside its text. The font tests build small PSF 1 and PSF 2
 * files in memory, where each glyph is known bit by bit, or load the console fonts installed on
 * the system. The picture tests run a short program, read the PNG back through libpng and compare
 * single pixels with kVgaPalette. Pictures are numbered by snapshot, and the closing snapshot
 * counts as one too.
 */
#include <png.h>
#include <zlib.h>

#include "platform/headless/snapshot.hpp"
#include "platform/headless/tests/support.hpp"
#include "platform/render/builtin_fonts.hpp"
#include "platform/render/font_file.hpp"

using namespace plat;
using namespace plat::test;

namespace {

struct Picture {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;
    Rgb at(int x, int y) const {
        // Rows follow each other without padding, three bytes to a pixel; x and y must lie inside
        // the picture.
        std::size_t i = 3 * (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                             static_cast<std::size_t>(x));
        return {rgb[i], rgb[i + 1], rgb[i + 2]};
    }
};

// Reads a PNG back through libpng, whatever its format, as RGB.
std::optional<Picture> read_png(const std::string& path) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return std::nullopt;
    // Set between the two calls: the first fills in the size, and the format chosen here makes the
    // second convert a palette picture to RGB. PNG_IMAGE_SIZE depends on it as well.
    image.format = PNG_FORMAT_RGB;
    Picture p;
    p.width = static_cast<int>(image.width);
    p.height = static_cast<int>(image.height);
    p.rgb.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, p.rgb.data(), 0, nullptr)) {
        png_image_free(&image);
        return std::nullopt;
    }
    return p;
}

// Bytes of a PSF 1 font of 256 glyphs of the given height, glyph g filled with byte g.
std::string psf1(int height, const std::vector<std::vector<uint16_t>>* table = nullptr) {
    // Two magic bytes, the mode, where 2 announces a Unicode table, and the glyph height, which is
    // also the bytes per glyph as the width is always 8.
    std::string d = {'\x36', '\x04', static_cast<char>(table ? 2 : 0), static_cast<char>(height)};
    for (int g = 0; g < 256; ++g) d.append(static_cast<std::size_t>(height), static_cast<char>(g));
    if (table)
        for (int g = 0; g < 256; ++g) {
            auto put = [&](uint16_t v) {
                // Low byte first, as the table stores its 16-bit values.
                d.push_back(static_cast<char>(v & 0xFF));
                d.push_back(static_cast<char>(v >> 8));
            };
            if (static_cast<std::size_t>(g) < table->size())
                for (uint16_t v : (*table)[static_cast<std::size_t>(g)]) put(v);
            // Ends the list of this glyph. It is written even for glyphs beyond the given table,
            // since the lists are matched to glyphs by position alone.
            put(0xFFFF);
        }
    return d;
}

// Appends v low byte first: 0x864AB572 becomes 72 B5 4A 86, the magic of PSF 2.
void put32(std::string& d, uint32_t v) {
    for (int k = 0; k < 4; ++k) d.push_back(static_cast<char>((v >> (8 * k)) & 0xFF));
}

// A PSF 2 font of 3 glyphs, 10 x 2 pixels: glyph 1 has only its pixel (9, 1) set; the table
// gives glyph 1 to U+2588 and, in a sequence, glyph 2 to 'A'.
std::string psf2() {
    std::string d;
    // The header in order: magic, version, header size 32, flags with 1 for a table, 3 glyphs, 4
    // bytes each, height 2, width 10. A row of 10 pixels takes two bytes, so two rows make the 4.
    put32(d, 0x864AB572u);
    put32(d, 0);
    put32(d, 32);
    put32(d, 1);
    put32(d, 3);
    put32(d, 4);
    put32(d, 2);
    put32(d, 10);
    d.append(4, '\0');
    // The length is given because the text starts with zero bytes. The second row is 00 40: bit 6
    // of its second byte is column 8 + 1 = 9.
    d += std::string("\x00\x00\x00\x40", 4);
    d.append(4, '\xFF');
    // Glyph 0 is '?', the one that bytes without a glyph fall back to; FF ends each list.
    d += "?\xFF";
    d += "\xE2\x96\x88\xFF";
    // FE opens a sequence. The literal is split so that the A is not read as a hex digit.
    d += "\xFE"
         "A\xFF";
    return d;
}

std::string gzip(const std::string& path, const std::string& bytes) {
    gzFile gz = gzopen(path.c_str(), "wb");
    gzwrite(gz, bytes.data(), static_cast<unsigned>(bytes.size()));
    gzclose(gz);
    // Handing the path back lets a test write the file and load it in one expression.
    return path;
}

} // namespace

TEST(Palette, IsTheStandardVgaPalette) {
    // Dark colours at two thirds, bright ones adding a third, brown's green halved.
    for (int c = 0; c < 16; ++c) {
        auto level = [&](int bit) {
            // Bits 2, 1 and 0 of the colour are red, green and blue, and bit 3 lifts all three.
            // Colour 12 is 1100 in binary: red AA + 55 = FF, green and blue 55.
            return static_cast<uint8_t>(((c >> bit) & 1) * 0xAA + (c >> 3) * 0x55);
        };
        Rgb want{level(2), level(1), level(0)};
        if (c == 6) want.g = 0x55;
        EXPECT_EQ(kVgaPalette[static_cast<std::size_t>(c)], want) << c;
    }
}

TEST(PngName, FollowsTheOutputFile) {
    struct Case {
        const char* out;
        int n;
        const char* file;
        const char* path;
    };
    // Only the last extension goes, so a.b.c keeps a.b, and the dot in dir.d is left alone because
    // it belongs to the folder. The folder shows in the path but not in the name for the header.
    const Case cases[] = {
        {"", 3, "snap-3.png", "snap-3.png"},
        {"-", 1, "snap-1.png", "snap-1.png"},
        {"run.txt", 2, "run-2.png", "run-2.png"},
        {"run", 2, "run-2.png", "run-2.png"},
        {"a.b.c", 7, "a.b-7.png", "a.b-7.png"},
        {"dir/run.txt", 12, "run-12.png", "dir/run-12.png"},
        {"/abs/dir.d/run", 1, "run-1.png", "/abs/dir.d/run-1.png"},
        {".hidden", 1, ".hidden-1.png", ".hidden-1.png"},
        {"dir/", 1, "snap-1.png", "dir/snap-1.png"},
    };
    for (const auto& c : cases) {
        auto n = png_name(c.out, c.n);
        EXPECT_EQ(n.file, c.file) << c.out;
        EXPECT_EQ(n.path, c.path) << c.out;
    }
}

TEST_F(HeadlessTest, GraphicsSnapshotWritesThePixelScreenAsPng) {
    start("snap");
    run([](Pc& p) {
        p.INITGRAPH();
        p.PUTPIXEL(0, 0, 4);
        p.PUTPIXEL(639, 479, 15);
        p.PUTPIXEL(320, 200, 14);
        // The snap is due at 0 but is taken at this first wait, so it holds the three pixels above
        // and not the one below, which only the closing snapshot shows.
        p.KEYPRESSED();
        p.PUTPIXEL(0, 0, 1);
    });
    auto snaps = snapshots();
    ASSERT_EQ(snaps.size(), 2u);
    EXPECT_EQ(snaps[0].header, "--- snap t=50 mode=graphics 640x480 png=out-1.png");
    EXPECT_TRUE(snaps[0].lines.empty());
    // Compared from the mode on, which leaves the time of the closing snapshot out of the test.
    EXPECT_EQ(snaps[1].header.substr(snaps[1].header.find(" mode=")),
              " mode=graphics 640x480 png=out-2.png");
    auto first = read_png(dir / "out-1.png");
    ASSERT_TRUE(first);
    ASSERT_EQ(first->width, 640);
    ASSERT_EQ(first->height, 480);
    // Opposite corners in different colours would show a picture that was flipped or shifted; (1,
    // 0) was never drawn and must be black.
    EXPECT_EQ(first->at(0, 0), kVgaPalette[4]);
    EXPECT_EQ(first->at(639, 479), kVgaPalette[15]);
    EXPECT_EQ(first->at(320, 200), kVgaPalette[14]);
    EXPECT_EQ(first->at(1, 0), kVgaPalette[0]);
    auto last = read_png(dir / "out-2.png");
    ASSERT_TRUE(last);
    EXPECT_EQ(last->at(0, 0), kVgaPalette[1]);
}

TEST_F(HeadlessTest, PngWithoutOutGoesToTheCurrentFolder) {
    fs::path old = fs::current_path();
    fs::current_path(dir.path);
    config.out_file.clear();
    start("");
    ::testing::internal::CaptureStdout();
    run([](Pc& p) { p.INITGRAPH(); });
    std::string text = ::testing::internal::GetCapturedStdout();
    // The name is relative, so it is looked up before the old folder comes back. That happens
    // before the checks, so no failure can leave later tests in the wrong folder.
    bool written = fs::exists("snap-1.png");
    fs::current_path(old);
    EXPECT_NE(text.find("png=snap-1.png"), std::string::npos) << text;
    EXPECT_TRUE(written);
}

// The fonts built into the programs are the console-data files they were made from, glyph for
// glyph, so the pictures, the window and the page draw what the files hold.
TEST(Font, BuiltInFontsAreTheConsoleFiles) {
    const std::pair<std::string_view, const char*> fuentes[] = {
        {builtin_font_8x16(), kFont8x16File}, {builtin_font_8x8(), kFont8x8File}};
    for (const auto& [bytes, file] : fuentes) {
        std::string error;
        auto from_file = load_psf(file, error);
        ASSERT_TRUE(from_file) << error << " (the console-data package ships this font)";
        auto built_in = parse_psf(bytes, error);
        ASSERT_TRUE(built_in) << file << ": " << error;
        EXPECT_EQ(built_in->width, from_file->width) << file;
        // Size, pixels and the mapping from bytes to glyphs are compared apart, so a failure says
        // which of them differs.
        EXPECT_EQ(built_in->height, from_file->height) << file;
        EXPECT_EQ(built_in->bitmap, from_file->bitmap) << file;
        EXPECT_EQ(built_in->glyph, from_file->glyph) << file;
        EXPECT_EQ(built_in->has, from_file->has) << file;
    }
    std::string error;
    auto fonts = load_fonts(error);
    ASSERT_TRUE(fonts) << error;
    // 25 rows of 16 and 50 rows of 8 both make 400 lines, so both text modes fill a picture of the
    // same height.
    EXPECT_EQ(fonts->text25.height, 16);
    EXPECT_EQ(fonts->text50.height, 8);
}

TEST(Font, TheConsoleFontCoversCodePage437) {
    std::string error;
    auto f = load_psf(kFont8x16File, error);
    ASSERT_TRUE(f) << error << " (the console-data package ships this font)";
    EXPECT_EQ(f->width, 8);
    EXPECT_EQ(f->height, 16);
    // Lit pixels in the glyph of byte b: 128 for the full block, 0 for a blank.
    auto count = [&](uint8_t b) {
        int n = 0;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 8; ++x) n += f->pixel(b, x, y);
        return n;
    };
    EXPECT_EQ(count(219), 8 * 16); // █
    EXPECT_EQ(count(' '), 0);
    EXPECT_EQ(count(0), 0);
    EXPECT_EQ(count(255), 0); // no-break space
    // ▄ and ▀ share the cell between them.
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 8; ++x) EXPECT_NE(f->pixel(220, x, y), f->pixel(223, x, y));
    // Tells the halves apart: 220 is the lower one, lit in the last row and dark in the first.
    EXPECT_TRUE(f->pixel(220, 0, 15));
    EXPECT_FALSE(f->pixel(220, 0, 0));
    // Every other byte has a glyph of its own.
    for (int b = 1; b < 255; ++b) {
        // The blank is left out here, and the loop's bounds leave out 0 and 255, which were found
        // empty above.
        if (b == 32) continue;
        EXPECT_GT(count(static_cast<uint8_t>(b)), 0) << b;
    }
}

TEST(Font, GlyphsAreFoundThroughTheUnicodeTable) {
    // Glyph 5 claims █ and glyph 9 claims '?'; 'A' comes with a sequence, which is not its own.
    std::vector<std::vector<uint16_t>> table(10);
    table[5] = {0x2588};
    table[9] = {'?'};
    // FFFE opens a sequence, here A with a combining accent. The glyph draws the pair, so it must
    // not be taken for a plain A.
    table[7] = {0xFFFE, 'A', 0x0301};
    std::string error;
    auto f = parse_psf(psf1(4, &table), error);
    ASSERT_TRUE(f) << error;
    EXPECT_EQ(f->glyph[219], 5u);
    EXPECT_EQ(f->glyph['?'], 9u);
    EXPECT_EQ(f->glyph['A'], 9u); // not in the table: shown as '?'
    // Byte 1 is a smiley in code page 437 and no glyph claims it, so it too is shown as '?'.
    EXPECT_EQ(f->glyph[1], 9u);
}

TEST(Font, WithoutATableGlyphsAreInCodePage437Order) {
    std::string error;
    auto f = parse_psf(psf1(16), error);
    ASSERT_TRUE(f) << error;
    for (int b = 0; b < 256; ++b)
        EXPECT_EQ(f->glyph[static_cast<std::size_t>(b)], static_cast<uint32_t>(b));
    // Glyph 0x81 has its leftmost and rightmost pixels set on every row.
    EXPECT_TRUE(f->pixel(0x81, 0, 3));
    // Column 0 is the high bit of a row's byte and column 7 the low one; 0x81 has just those two
    // set.
    EXPECT_TRUE(f->pixel(0x81, 7, 15));
    EXPECT_FALSE(f->pixel(0x81, 1, 0));
}

TEST(Font, Psf2WithWideGlyphsAndUtf8Table) {
    TempDir dir;
    std::string error;
    // Goes through a compressed file, so this covers the unpacking as well as the parsing.
    auto f = load_psf(gzip(dir / "wide.psfu.gz", psf2()), error);
    ASSERT_TRUE(f) << error;
    EXPECT_EQ(f->width, 10);
    EXPECT_EQ(f->height, 2);
    EXPECT_EQ(f->glyph[219], 1u);
    EXPECT_EQ(f->glyph['A'], 0u); // only in a sequence: falls back to '?'
    EXPECT_TRUE(f->pixel(219, 9, 1));
    // The neighbours to the left and above are dark, which pins down both the bit order and the
    // two bytes per row.
    EXPECT_FALSE(f->pixel(219, 8, 1));
    EXPECT_FALSE(f->pixel(219, 9, 0));
}

TEST(Font, BrokenFontsAreRefused) {
    std::string good1 = psf1(16), good2 = psf2();
    std::string zero_height = good1;
    // Byte 3 of a PSF 1 header is the glyph height.
    zero_height[3] = 0;
    std::string bad_size = good2;
    // Offset 20 is the low byte of the sixth header field.
    bad_size[20] = 5; // bytes per glyph that do not match 10 x 2
    std::string many = good2;
    // Offset 18 is the third byte of the glyph count, which becomes 0x7F0003, over eight million.
    // The size has to be checked against the data before anything is reserved for it.
    many[18] = 0x7F; // millions of glyphs claimed
    // The cuts stop just short of a limit: one glyph missing from the PSF 1 font, one byte missing
    // from the 32 of the PSF 2 header, and one from the 12 bytes of its glyphs.
    const std::string cases[] = {
        "",
        "\x36",
        "\x36\x04\x00",
        good1.substr(0, 4 + 255 * 16),
        zero_height,
        good2.substr(0, 31),
        good2.substr(0, 32 + 11),
        bad_size,
        many,
        "PSF?",
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(parse_psf(c, error)) << c.size();
        EXPECT_FALSE(error.empty());
    }
    // A cut through the glyphs is refused; a cut through the table keeps what is there.
    for (std::size_t n = 0; n <= good2.size(); ++n) {
        std::string error, cut = good2.substr(0, n);
        // 32 header bytes and 3 glyphs of 4 make 44: each shorter piece fails, and each from 44 on
        // parses, even with its table cut in the middle of a character.
        EXPECT_EQ(parse_psf(cut, error).has_value(), n >= 32u + 3u * 4u) << n;
    }
}

TEST(Font, AMissingFileIsReported) {
    std::string error;
    EXPECT_FALSE(load_psf("/nonexistent/font.psf.gz", error));
    EXPECT_NE(error.find("/nonexistent/font.psf.gz"), std::string::npos);
}

TEST_F(HeadlessTest, PngOptionDrawsTheTextScreenInItsColours) {
    config.png = true;
    start("snap");
    // Cells can be set before the run because the snapshot reads the screen only at the first
    // wait. The high digit of the attribute is the background, the low one the foreground.
    pc.cell(1, 1) = {219, 0x1E}; // █ yellow on blue
    pc.cell(2, 1) = {' ', 0x4F}; // a red blank
    // 0x8F has the blink bit set, so its background is colour 0 and not 8.
    pc.cell(3, 1) = {'A', 0x8F}; // blinking white A: shown as on
    pc.cell(80, 25) = {220, 0x72};
    run([](Pc& p) { p.KEYPRESSED(); });
    auto snaps = snapshots();
    ASSERT_EQ(snaps.size(), 2u);
    EXPECT_EQ(snaps[0].header, "--- snap t=0 mode=text 80x25 cursor=1,1 png=out-1.png");
    EXPECT_EQ(snaps[0].lines.size(), 25u);
    auto pic = read_png(dir / "out-1.png");
    ASSERT_TRUE(pic);
    // 80 columns of 8 pixels by 25 rows of 16.
    ASSERT_EQ(pic->width, 640);
    ASSERT_EQ(pic->height, 400);
    std::string error;
    // The test draws its expectation from the font file itself, so it does not depend on the shape
    // of the A.
    auto font = load_psf(kFont8x16File, error);
    ASSERT_TRUE(font) << error;
    int lit = 0;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 8; ++x) {
            EXPECT_EQ(pic->at(x, y), kVgaPalette[14]);
            EXPECT_EQ(pic->at(8 + x, y), kVgaPalette[4]);
            bool on = font->pixel('A', x, y);
            lit += on;
            EXPECT_EQ(pic->at(16 + x, y), kVgaPalette[on ? 15 : 0]);
            // ▄ in green on light grey, bottom right.
            EXPECT_EQ(pic->at(632 + x, 384 + y), kVgaPalette[font->pixel(220, x, y) ? 2 : 7]);
        }
    // With an empty glyph the A would match a black cell and prove nothing.
    EXPECT_GT(lit, 0);
    EXPECT_EQ(pic->at(24, 0), kVgaPalette[0]);
    // The last cell starts at 79 * 8 = 632 and 24 * 16 = 384. Its top is background and its bottom
    // foreground, checked here without the help of the font.
    EXPECT_EQ(pic->at(632, 384), kVgaPalette[7]);
    EXPECT_EQ(pic->at(639, 399), kVgaPalette[2]);
}

TEST_F(HeadlessTest, PngOfFiftyRowsUsesTheEightByEightFont) {
    config.png = true;
    start("");
    // The script takes no snapshot, so out-1.png is the closing one, drawn after the change of
    // mode.
    run([](Pc& p) { p.TEXTMODE(kStartMode + kFont8x8); });
    auto pic = read_png(dir / "out-1.png");
    ASSERT_TRUE(pic);
    EXPECT_EQ(pic->width, 640);
    // 50 rows of 8 pixels; the 16-pixel font would give 800.
    EXPECT_EQ(pic->height, 400);
}

TEST_F(HeadlessTest, MissingFontMeansNoTextPngAndAMessage) {
    config.png = true;
    config.font_file = dir / "missing.psf.gz";
    start("snap");
    ::testing::internal::CaptureStderr();
    int code = run([](Pc& p) { p.KEYPRESSED(); });
    std::string err = ::testing::internal::GetCapturedStderr();
    // A picture that cannot be drawn does not change how the run ends.
    EXPECT_EQ(code, 0);
    EXPECT_NE(err.find("missing.psf.gz"), std::string::npos) << err;
    // The only line end is the last character, although both snapshots asked for a picture: the
    // message is not repeated.
    EXPECT_EQ(err.find('\n'), err.size() - 1) << "said once: " << err;
    auto snaps = snapshots();
    ASSERT_EQ(snaps.size(), 2u);
    // The header names no picture when none was written, and the text snapshot is taken all the
    // same.
    EXPECT_EQ(snaps[0].header, "--- snap t=0 mode=text 80x25 cursor=1,1");
    EXPECT_FALSE(fs::exists(dir / "out-1.png"));
}

TEST_F(HeadlessTest, SnapshotsThrownAwayWriteNoPictures) {
    config.out_file = "/dev/null";
    config.png = true;
    start("snap");
    run([](Pc& p) {
        p.KEYPRESSED();
        // Puts the closing snapshot in graphics mode, so both kinds of picture are covered.
        p.INITGRAPH();
    });
    // The result is kept before the files are removed, so a failed run does not leave files that
    // would fail the next one. The error code keeps a missing file from throwing.
    bool left = fs::exists("/dev/null-1.png") || fs::exists("/dev/null-2.png");
    std::error_code ec;
    fs::remove("/dev/null-1.png", ec);
    fs::remove("/dev/null-2.png", ec);
    EXPECT_FALSE(left);
}
