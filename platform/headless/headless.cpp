/*
 * Runs the emulated PC from a key script and writes its screens to a file or standard output.
 * make_headless settles seed and speed, opens the output and then connects the front-end to the
 * PC. From there ScriptedKeys drives the run and calls back into snapshot at each mark, and finish
 * adds the last screen. A failed write does not stop the run; it is remembered and reported once
 * at the end.
 */
#include "platform/headless/headless.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>

#include "platform/headless/scripted_keys.hpp"
#include "platform/headless/snapshot.hpp"

namespace plat {

// The fonts and the program name are not taken from the options: they stay empty, which means
// built-in fonts and messages without a prefix.
HeadlessConfig HeadlessConfig::from(const Options& o) {
    HeadlessConfig c;
    c.out_file = o.out_file;
    c.attrs = o.attrs;
    c.png = o.png;
    c.idle_ms = o.idle_ms;
    c.seed = o.seed;
    c.speed = o.speed;
    return c;
}

namespace {

// Keys, snapshots and the end of the run as the script has them: the snapshots are the
// scripted keyboard's marks.
class Headless final : public ScriptedKeys {
  public:
    // Hands the script over to the fields ScriptedKeys works on; at_mark is what ties its marks to
    // this class's snapshots.
    Headless(KeyScript script, HeadlessConfig config) : c_(std::move(config)) {
        keys = std::move(script.keys);
        marks = std::move(script.snaps);
        end_ns = script.end_ns;
        at_mark = [this](Pc& pc) { snapshot(pc); };
        jump = true; // no sleeping: a wait for a key moves time on to it
        skip_idle_polls = true;
        // Milliseconds become nanoseconds, so 2000 gives 2000000000. Zero or a negative value
        // gives 0, since a negative one would wrap to a huge unsigned time.
        idle_ns = c_.idle_ms > 0 ? static_cast<uint64_t>(c_.idle_ms) * 1000000 : 0;
        end_code = idle_code = 3;
    }
    // at_mark holds this object's address and out_ is closed by the destructor, so a copy would
    // call into the wrong object and close the file twice.
    Headless(const Headless&) = delete;
    Headless& operator=(const Headless&) = delete;

    ~Headless() override {
        if (out_ && out_ != stdout) std::fclose(out_);
    }

    // Must succeed before the front-end is attached; on failure out_ stays null and error names
    // the file and the system's reason.
    bool open(std::string& error) {
        if (c_.out_file.empty() || c_.out_file == "-") {
            out_ = stdout;
            return true;
        }
        out_ = std::fopen(c_.out_file.c_str(), "wb");
        if (!out_) {
            error = "cannot write " + c_.out_file + ": " + std::strerror(errno);
            return false;
        }
        // Snapshots thrown away (/dev/null) take their pictures with them, rather than
        // leaving files beside the device.
        struct stat st;
        pictures_ = !(::fstat(fileno(out_), &st) == 0 && S_ISCHR(st.st_mode));
        return true;
    }

    void attach(Pc& pc) override { pc.next_sync_ns = UINT64_MAX; } // no real clock to keep up with

    void run_program(Pc&, const std::string& path, const std::vector<std::string>& args) override {
        // Nothing of a started program may reach the snapshots or wait for a keyboard.
        start_program(path, args, true);
    }

    // Takes the final screen even when the script has no marks. A second call returns at once, so
    // the last snapshot is not written twice. The exit code passes through unchanged, even after a
    // failed write.
    int finish(Pc& pc, int code) override {
        if (finished_) return code;
        finished_ = true;
        snapshot(pc);
        if (out_ && out_ != stdout) {
            // Closing writes out what is still buffered, so its failure counts as a failed write.
            // out_ is cleared either way to keep the destructor from closing it again.
            if (std::fclose(out_) != 0) write_failed_ = true;
            out_ = nullptr;
        } else if (out_ && std::fflush(out_) != 0) {
            write_failed_ = true;
        }
        if (write_failed_)
            complain("snapshots could not be written" +
                     (out_file_shown().empty() ? "" : " to " + out_file_shown()));
        return code;
    }

  private:
    HeadlessConfig c_;
    std::FILE* out_ = nullptr;
    int snaps_taken_ = 0;
    std::optional<Fonts> fonts_;
    IndexedImage picture_;
    bool font_tried_ = false;
    bool finished_ = false;
    bool write_failed_ = false;
    bool pictures_ = true; // PNG files are written

    std::string out_file_shown() const { return c_.out_file == "-" ? "" : c_.out_file; }

    void complain(const std::string& what) const {
        if (c_.program.empty())
            std::fprintf(stderr, "%s\n", what.c_str());
        else
            std::fprintf(stderr, "%s: %s\n", c_.program.c_str(), what.c_str());
    }

    // Loads the fonts at the first text picture and remembers the attempt, so a font that cannot
    // be loaded is complained about once and not at every snapshot.
    const Fonts* fonts() {
        if (!font_tried_) {
            font_tried_ = true;
            std::string error;
            fonts_ = load_fonts(error, c_.font_file, c_.font8x8_file);
            if (!fonts_) complain("no PNG of the text screen: font " + error);
        }
        return fonts_ ? &*fonts_ : nullptr;
    }

    // Writes one snapshot: first the picture, if there is one, then the text, which carries the
    // picture's file name. The counter goes up before use, so picture names are numbered from 1.
    void snapshot(Pc& pc) {
        ++snaps_taken_;
        std::string shown;
        const Fonts* f = nullptr;
        // A graphics screen gets a picture whatever the png option says. A text screen needs the
        // option and loaded fonts, and the order of the tests keeps fonts from being loaded
        // without need.
        if (pc.graphics || (c_.png && (f = fonts()))) {
            PngName name = png_name(c_.out_file, snaps_taken_);
            std::string error;
            // Blinking cells as on and no cursor: a snapshot is the screen, not a moment of it.
            if (pc.graphics)
                picture_ = pixel_screen(pc);
            else
                render(pc, *f, Look{true, false}, picture_);
            if (pictures_ && !write_png(name.path, picture_, error)) complain(error);
            shown = name.file;
        }
        std::string text = snapshot_text(pc, pc.now_ns, c_.attrs, shown);
        if (out_ && (std::fwrite(text.data(), 1, text.size(), out_) != text.size() ||
                     std::fflush(out_) != 0))
            write_failed_ = true;
    }
};

} // namespace

// The caller owns the result, while pc.fe is a plain pointer to it, so the front-end must outlive
// its use by pc.
std::unique_ptr<Frontend> make_headless(KeyScript script, const HeadlessConfig& config, Pc& pc,
                                        std::string& error) {
    // Seed and speed are read here because script is moved into the front-end below; the config
    // wins over the script.
    uint64_t seed = config.seed ? *config.seed : script.seed.value_or(0);
    int speed = config.speed ? *config.speed : script.speed.value_or(100);
    auto fe = std::make_unique<Headless>(std::move(script), config);
    // pc has not been touched yet, so a failure here leaves it as it was.
    if (!fe->open(error)) return nullptr;
    pc.fe = fe.get();
    pc.session_seed = seed;
    pc.set_speed(speed);
    fe->attach(pc);
    return fe;
}

// Parses before anything is opened or attached, so a malformed script neither creates the output
// file nor changes pc.
std::unique_ptr<Frontend> make_headless(const std::string& script, const Options& o, Pc& pc,
                                        std::string& error) {
    KeyScript parsed;
    if (auto e = parse_key_script(script, parsed)) {
        error = "key script line " + std::to_string(e->line) + ": " + e->message();
        return nullptr;
    }
    return make_headless(std::move(parsed), HeadlessConfig::from(o), pc, error);
}

} // namespace plat
