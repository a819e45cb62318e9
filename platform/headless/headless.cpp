#include "platform/headless/headless.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>

#include "platform/headless/snapshot.hpp"

namespace plat {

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

// Lets keys in as plat::ScriptedKeys does, but its own: a wait for a key also takes the
// snapshots due before it, and the idle end waits for the script's last wait.
class Headless final : public Frontend {
  public:
    Headless(KeyScript script, HeadlessConfig config)
        : s_(std::move(script)), c_(std::move(config)),
          idle_limit_ns_(c_.idle_ms > 0 ? static_cast<uint64_t>(c_.idle_ms) * 1000000 : 0) {}

    ~Headless() override {
        if (out_ && out_ != stdout) std::fclose(out_);
    }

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

    void attach(Pc& pc) override {
        pc.next_sync_ns = UINT64_MAX; // no real clock to keep up with
        schedule(pc);
    }

    void on_time(Pc& pc) override { pc.next_sync_ns = UINT64_MAX; }

    // A poll with nothing due does not get here (poll_due_ns).
    void on_wait(Pc& pc, Wait w) override {
        if (pc.now_ns >= due_ns_) service(pc);
        if (!used_up_ || w != Wait::KeyPoll) return;
        if (pc.key_waiting()) {
            idle_ns_ = 0;
            return;
        }
        idle_ns_ += pc.cost_ns[static_cast<int>(Call::KeyPressed)];
        if (idle_ns_ >= idle_limit_ns_) throw RunEnd{3};
    }

    // The program waits for a key: emulated time jumps to the next one; none left ends the
    // run, once the script's remaining snapshots and waits have passed.
    void need_key(Pc& pc) override {
        while (si_ < s_.snaps.size() &&
               (ki_ == s_.keys.size() || s_.snaps[si_] < s_.keys[ki_].t_ns)) {
            jump_to(pc, s_.snaps[si_]);
            service(pc);
        }
        if (ki_ < s_.keys.size()) {
            jump_to(pc, s_.keys[ki_].t_ns);
            service(pc); // the buffer is empty, so at least this key goes in
            return;
        }
        jump_to(pc, s_.end_ns);
        service(pc);
        throw RunEnd{3};
    }

    void run_program(Pc&, const std::string& path, const std::vector<std::string>& args) override {
        // Nothing of a started program may reach the snapshots or wait for a keyboard.
        start_program(path, args, true);
    }

    int finish(Pc& pc, int code) override {
        if (finished_) return code;
        finished_ = true;
        snapshot(pc);
        if (out_ && out_ != stdout) {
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
    KeyScript s_;
    HeadlessConfig c_;
    std::size_t ki_ = 0, si_ = 0; // next key and snapshot of the script
    uint64_t due_ns_ = 0;         // earliest time anything of the script is due
    bool used_up_ = false;        // every key in, every snapshot taken, every wait passed
    uint64_t idle_ns_ = 0;        // time of keyless polls since then
    uint64_t idle_limit_ns_;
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

    static void jump_to(Pc& pc, uint64_t t) {
        if (t > pc.now_ns) pc.advance(t - pc.now_ns);
    }

    // Keys keep their order: one held back by a full buffer holds back those after it.
    // Snapshots do not wait for keys, which they cannot show.
    void service(Pc& pc) {
        const uint64_t now = pc.now_ns;
        while (ki_ < s_.keys.size() && s_.keys[ki_].t_ns <= now && pc.push_key(s_.keys[ki_].key))
            ++ki_;
        while (si_ < s_.snaps.size() && s_.snaps[si_] <= now) {
            snapshot(pc);
            ++si_;
        }
        schedule(pc);
    }

    void schedule(Pc& pc) {
        uint64_t due = UINT64_MAX;
        if (ki_ < s_.keys.size()) due = s_.keys[ki_].t_ns; // at or before now while held back
        if (si_ < s_.snaps.size()) due = std::min(due, s_.snaps[si_]);
        if (due == UINT64_MAX) {
            if (pc.now_ns >= s_.end_ns)
                used_up_ = true;
            else
                due = s_.end_ns;
        }
        due_ns_ = due;
        // A poll before then has nothing to do, but for counting the idle end.
        poll_due_ns = used_up_ ? 0 : due;
    }

    const Fonts* fonts() {
        if (!font_tried_) {
            font_tried_ = true;
            std::string error;
            fonts_ = load_fonts(error, c_.font_file, c_.font8x8_file);
            if (!fonts_) complain("no PNG of the text screen: font " + error);
        }
        return fonts_ ? &*fonts_ : nullptr;
    }

    void snapshot(Pc& pc) {
        ++snaps_taken_;
        std::string shown;
        const Fonts* f = nullptr;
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

std::unique_ptr<Frontend> make_headless(KeyScript script, const HeadlessConfig& config, Pc& pc,
                                        std::string& error) {
    uint64_t seed = config.seed ? *config.seed : script.seed.value_or(0);
    int speed = config.speed ? *config.speed : script.speed.value_or(100);
    auto fe = std::make_unique<Headless>(std::move(script), config);
    if (!fe->open(error)) return nullptr;
    pc.fe = fe.get();
    pc.session_seed = seed;
    pc.set_speed(speed);
    fe->attach(pc);
    return fe;
}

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
