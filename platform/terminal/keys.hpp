// Terminal input bytes turned into the keys a PC keyboard would deliver, plus the replies
// to the front-end's own queries (device attributes, text area size in pixels).
//
// The bytes come from outside and are never trusted: every state keeps its data in fixed
// fields, sequences longer than they can be are swallowed to their end, and nothing is
// indexed by a byte without a bound.
#pragma once
#include <array>
#include <cstdint>

namespace plat::term {

class KeyDecoder {
  public:
    // utf8: the terminal sends UTF-8; otherwise bytes of 128 and above are Latin-1.
    explicit KeyDecoder(bool utf8 = true) : utf8_(utf8) {}

    void feed(uint8_t b);
    // No byte came within the escape delay: a lone ESC is the Escape key, ESC + O is Alt+O,
    // a sequence cut short is dropped.
    void expire();
    // An incomplete sequence is held, waiting for more bytes or the timeout.
    bool pending() const { return state_ != State::Ground; }

    // Takes the next decoded key (plain 0..255 or kExtended | scan); false when none.
    bool next(uint16_t& key);
    int queued() const { return count_; }

    // Replies seen so far to the device-attributes and pixel-size queries.
    struct Replies {
        bool attrs = false;         // a device-attributes reply arrived
        bool sixel = false;         // it listed attribute 4
        int text_w = 0, text_h = 0; // text area in pixels, 0 when not reported
    };
    const Replies& replies() const { return replies_; }

  private:
    enum class State : uint8_t { Ground, Esc, Csi, CsiLinux, Ss3, Utf8 };
    static constexpr int kMaxParams = 4;

    void emit(uint16_t key);
    void ground(uint8_t b);
    void csi_byte(uint8_t b);
    void csi_final(uint8_t final);
    void ss3_final(uint8_t final);
    void end_param();
    void reset_seq();

    bool utf8_;
    State state_ = State::Ground;
    // CSI/SS3 collection.
    uint8_t prefix_ = 0;       // '?', '>', '<', '=' or 0
    uint8_t intermediate_ = 0; // a byte 0x20..0x2F seen, or 0
    bool overflow_ = false;    // more parameters than kept, or a marker out of place
    bool first_ = false;       // no byte of the CSI body seen yet
    int total_params_ = 0;     // parameters ended so far (all counted, the first few kept)
    std::array<int, kMaxParams> params_{};
    int value_ = 0; // the parameter being read, clamped
    bool in_param_ = false;
    bool da_has4_ = false; // a feature parameter of 4 seen
    // UTF-8 collection.
    uint32_t cp_ = 0;
    int need_ = 0;
    // Output ring; a key that finds it full is dropped.
    std::array<uint16_t, 16> out_{};
    int head_ = 0, count_ = 0;
    Replies replies_;
};

} // namespace plat::term
