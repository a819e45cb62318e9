#include "platform/terminal/keys.hpp"

#include "platform/cp437.hpp"
#include "platform/pc.hpp"
#include "platform/scancodes.hpp"

namespace plat::term {

namespace {
constexpr uint16_t ext(uint8_t s) {
    return static_cast<uint16_t>(kExtended | s);
}
constexpr int kMaxValue = 99999; // numbers are clamped, so no digit run can overflow

// The key for a code point typed as text; -1 when code page 437 has no such character.
int typed(uint32_t cp) {
    if (cp == 0x7F) return 8;
    if (cp > 0x10FFFF) return -1;
    return cp437_byte(static_cast<char32_t>(cp));
}
} // namespace

void KeyDecoder::emit(uint16_t key) {
    if (count_ >= static_cast<int>(out_.size())) return;
    out_[(head_ + count_) % out_.size()] = key;
    ++count_;
}

bool KeyDecoder::next(uint16_t& key) {
    if (count_ == 0) return false;
    key = out_[head_];
    head_ = (head_ + 1) % static_cast<int>(out_.size());
    --count_;
    return true;
}

void KeyDecoder::reset_seq() {
    prefix_ = 0;
    intermediate_ = 0;
    overflow_ = false;
    first_ = false;
    total_params_ = 0;
    params_.fill(0);
    value_ = 0;
    in_param_ = false;
    da_has4_ = false;
}

void KeyDecoder::ground(uint8_t b) {
    state_ = State::Ground;
    if (b == 0x1B) {
        state_ = State::Esc;
    } else if (b == 0x7F) {
        emit(8); // the Backspace key of most terminals
    } else if (b == 0) {
        emit(ext(scan::kCtrl2)); // Ctrl+Space / Ctrl+2, as on the PC
    } else if (b < 0x80) {
        emit(b);
    } else if (!utf8_) {
        int k = typed(b); // Latin-1
        if (k >= 0) emit(static_cast<uint16_t>(k));
    } else if (b >= 0xC2 && b <= 0xF4) {
        need_ = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : 1;
        cp_ = b & (0x3Fu >> need_);
        state_ = State::Utf8;
    }
    // Any other byte (a stray continuation, an impossible lead) is dropped.
}

void KeyDecoder::feed(uint8_t b) {
    switch (state_) {
    case State::Ground: ground(b); return;
    case State::Utf8:
        if ((b & 0xC0) != 0x80) {
            ground(b); // the character was cut short: drop it, take the byte afresh
            return;
        }
        cp_ = (cp_ << 6) | (b & 0x3Fu);
        if (--need_ == 0) {
            state_ = State::Ground;
            int k = cp_ >= 0x80 ? typed(cp_) : -1; // overlong forms are not keys
            if (k >= 0) emit(static_cast<uint16_t>(k));
        }
        return;
    case State::Esc:
        if (b == '[') {
            reset_seq();
            first_ = true;
            state_ = State::Csi;
        } else if (b == 'O') {
            reset_seq();
            state_ = State::Ss3;
        } else if (b == 0x1B) {
            emit(27); // the first ESC was a key of its own; the second may open a sequence
        } else if (scan::letter(static_cast<char>(b)) != 0) {
            emit(ext(scan::letter(static_cast<char>(b)))); // Alt+letter
            state_ = State::Ground;
        } else {
            emit(27);
            ground(b);
        }
        return;
    case State::Csi: csi_byte(b); return;
    case State::CsiLinux:
        state_ = State::Ground;
        if (b >= 'A' && b <= 'E')
            emit(ext(static_cast<uint8_t>(scan::kF1 + (b - 'A'))));
        else if (b == 0x1B)
            state_ = State::Esc;
        return;
    case State::Ss3:
        if (b >= '0' && b <= '9') {
            in_param_ = true; // a modifier some terminals put inside SS3
            return;
        }
        if (b == ';') return;
        state_ = State::Ground;
        if (b >= 0x20 && b <= 0x7E)
            ss3_final(b);
        else if (b == 0x1B)
            state_ = State::Esc;
        else
            ground(b);
        return;
    }
}

void KeyDecoder::end_param() {
    int idx = total_params_;
    if (total_params_ < 1000) ++total_params_;
    if (idx < kMaxParams) params_[idx] = value_;
    // Device attributes: the first number is the terminal's class, the rest its features.
    if (idx >= 1 && value_ == 4) da_has4_ = true;
    value_ = 0;
    in_param_ = false;
}

void KeyDecoder::csi_byte(uint8_t b) {
    bool first = first_;
    first_ = false;
    if (first && b == '[') {
        state_ = State::CsiLinux; // the Linux console's F1..F5: ESC [ [ A..E
        return;
    }
    if (b >= '0' && b <= '9') {
        value_ = value_ * 10 + (b - '0');
        if (value_ > kMaxValue) value_ = kMaxValue;
        in_param_ = true;
        return;
    }
    if (b == ';' || b == ':') {
        end_param();
        return;
    }
    if (b >= '<' && b <= '?') {
        if (first)
            prefix_ = b;
        else
            overflow_ = true; // a private marker in the middle: not a sequence we know
        return;
    }
    if (b == '$' && !prefix_) {
        // rxvt ends its shifted editing keys with '$' (ESC [ 2 $).
        if (in_param_ || total_params_ > 0) end_param();
        state_ = State::Ground;
        csi_final('~');
        return;
    }
    if (b >= 0x20 && b <= 0x2F) {
        intermediate_ = b;
        return;
    }
    if (b >= 0x40 && b <= 0x7E) {
        if (in_param_ || total_params_ > 0) end_param();
        state_ = State::Ground;
        csi_final(b);
        return;
    }
    // A control byte or a byte of 128 and above cuts the sequence short.
    if (b == 0x1B)
        state_ = State::Esc;
    else
        ground(b);
}

void KeyDecoder::csi_final(uint8_t f) {
    int n = total_params_;
    auto p = [&](int i, int dflt) { return i < n && i < kMaxParams ? params_[i] : dflt; };
    if (prefix_ == '?') {
        if (f == 'c' && intermediate_ == 0) {
            replies_.attrs = true;
            replies_.sixel = replies_.sixel || da_has4_;
        }
        return;
    }
    if (prefix_ || intermediate_ || overflow_) return;
    if (f == 't') {
        if (p(0, 0) == 4 && n >= 3) replies_.text_h = p(1, 0), replies_.text_w = p(2, 0);
        return;
    }
    int mod = p(1, 1) - 1; // xterm's modifier parameter: 1 + (shift 1, alt 2, ctrl 4)
    bool ctrl = mod > 0 && (mod & 4);
    switch (f) {
    case 'A': emit(ext(scan::kUp)); return;
    case 'B': emit(ext(scan::kDown)); return;
    case 'C': emit(ext(ctrl ? scan::kCtrlRight : scan::kRight)); return;
    case 'D': emit(ext(ctrl ? scan::kCtrlLeft : scan::kLeft)); return;
    case 'a': emit(ext(scan::kUp)); return; // rxvt's shifted arrows
    case 'b': emit(ext(scan::kDown)); return;
    case 'c': emit(ext(scan::kRight)); return;
    case 'd': emit(ext(scan::kLeft)); return;
    case 'H': emit(ext(scan::kHome)); return;
    case 'F': emit(ext(scan::kEnd)); return;
    case 'E':
    case 'G': emit('5'); return; // the keypad's middle key without Num Lock
    case 'Z': emit(ext(scan::kShiftTab)); return;
    case 'P':
    case 'Q':
    case 'R':
    case 'S': emit(ext(static_cast<uint8_t>(scan::kF1 + (f - 'P')))); return;
    case 'u': {
        // A key reported by its code point (CSI code ; modifiers u).
        int code = p(0, -1);
        if (code < 0) return;
        if (code < 128 && mod > 0 && (mod & 2) && scan::letter(static_cast<char>(code))) {
            emit(ext(scan::letter(static_cast<char>(code))));
            return;
        }
        int k = typed(static_cast<uint32_t>(code));
        if (ctrl && code >= 'a' && code <= 'z') k = code - 'a' + 1;
        if (k >= 0) emit(static_cast<uint16_t>(k));
        return;
    }
    case '~':
    case '^':
    case '@': break;
    default: return; // focus reports and anything else are not keys
    }
    int code = p(0, 0);
    switch (code) {
    case 1:
    case 7: emit(ext(scan::kHome)); return;
    case 2: emit(ext(scan::kIns)); return;
    case 3: emit(ext(scan::kDel)); return;
    case 4:
    case 8: emit(ext(scan::kEnd)); return;
    case 5: emit(ext(scan::kPgUp)); return;
    case 6: emit(ext(scan::kPgDn)); return;
    case 11:
    case 12:
    case 13:
    case 14:
    case 15: emit(ext(static_cast<uint8_t>(scan::kF1 + (code - 11)))); return;
    case 17:
    case 18:
    case 19:
    case 20:
    case 21: emit(ext(static_cast<uint8_t>(scan::kF1 + 5 + (code - 17)))); return;
    case 23: emit(ext(scan::kF11)); return;
    case 24: emit(ext(scan::kF12)); return;
    case 27: {
        // xterm's modifyOtherKeys: CSI 27 ; modifiers ; code ~
        int k = p(2, -1) >= 0 ? typed(static_cast<uint32_t>(p(2, -1))) : -1;
        if (k >= 0) emit(static_cast<uint16_t>(k));
        return;
    }
    default: return;
    }
}

void KeyDecoder::ss3_final(uint8_t f) {
    switch (f) {
    case 'A': emit(ext(scan::kUp)); return;
    case 'B': emit(ext(scan::kDown)); return;
    case 'C': emit(ext(scan::kRight)); return;
    case 'D': emit(ext(scan::kLeft)); return;
    case 'a': emit(ext(scan::kUp)); return; // rxvt's Ctrl+arrows
    case 'b': emit(ext(scan::kDown)); return;
    case 'c': emit(ext(scan::kCtrlRight)); return;
    case 'd': emit(ext(scan::kCtrlLeft)); return;
    case 'H': emit(ext(scan::kHome)); return;
    case 'F': emit(ext(scan::kEnd)); return;
    case 'E': emit('5'); return;
    case 'P':
    case 'Q':
    case 'R':
    case 'S': emit(ext(static_cast<uint8_t>(scan::kF1 + (f - 'P')))); return;
    case 'M': emit(13); return; // keypad Enter
    case 'I': emit(9); return;
    case ' ': emit(' '); return;
    case 'X': emit('='); return;
    case 'j': emit('*'); return;
    case 'k': emit('+'); return;
    case 'l': emit(','); return;
    case 'm': emit('-'); return;
    case 'n': emit('.'); return;
    case 'o': emit('/'); return;
    default:
        // The keypad's digits in application mode: ESC O p .. ESC O y.
        if (f >= 'p' && f <= 'y') emit(static_cast<uint16_t>('0' + (f - 'p')));
        return;
    }
}

void KeyDecoder::expire() {
    switch (state_) {
    case State::Esc: emit(27); break;
    case State::Ss3:
        if (!in_param_) emit(ext(scan::letter('O'))); // ESC O alone is Alt+O
        break;
    case State::Csi:
        if (first_) emit(ext(scan::kAltLeftBracket)); // ESC [ alone is Alt+[
        break;
    default: break; // a sequence or a character cut short is dropped
    }
    state_ = State::Ground;
}

} // namespace plat::term
