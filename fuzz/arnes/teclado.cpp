// The terminal front-end's key decoder.
//
// Input: a first byte whose bit 0 says the terminal sends Latin-1 instead of UTF-8, then
// chunks: a length byte and that many bytes from the terminal, after which the escape delay
// runs out.
#include <string>

#include "fuzz/arnes/arnes.hpp"
#include "platform/scancodes.hpp"
#include "platform/terminal/keys.hpp"

namespace arnes {

namespace {

namespace scan = plat::scan;

// The extended keys the decoder may produce: the editing and function keys, Alt with a
// letter or "[", Ctrl+2.
bool tecla_conocida(uint8_t s) {
    if (s >= scan::kF1 && s <= scan::kF1 + 9) return true;
    switch (s) {
    case scan::kShiftTab:
    case scan::kHome:
    case scan::kUp:
    case scan::kPgUp:
    case scan::kLeft:
    case scan::kRight:
    case scan::kEnd:
    case scan::kDown:
    case scan::kPgDn:
    case scan::kIns:
    case scan::kDel:
    case scan::kF11:
    case scan::kF12:
    case scan::kCtrlLeft:
    case scan::kCtrlRight:
    case scan::kCtrl2:
    case scan::kAltLeftBracket: return true;
    default: break;
    }
    for (char c = 'a'; c <= 'z'; ++c)
        if (scan::letter(c) == s) return true;
    return false;
}

std::string vaciar(plat::term::KeyDecoder& d, std::string* teclas) {
    uint16_t k;
    int antes = d.queued();
    while (d.next(k)) {
        if (d.queued() != --antes) return "the queue count did not follow a key taken";
        if (k > (plat::kExtended | 0xFF)) return "key code " + std::to_string(k);
        if ((k & plat::kExtended) && !tecla_conocida(static_cast<uint8_t>(k)))
            return "unknown extended key " + std::to_string(k & 0xFF);
        if (teclas) teclas->push_back(static_cast<char>(k));
    }
    return d.queued() == 0 ? "" : "keys left after the queue ran dry";
}

} // namespace

std::string teclado(Entrada data) {
    if (data.empty()) return "";
    plat::term::KeyDecoder d(!(data[0] & 1));
    std::size_t i = 1;
    std::string f;
    while (i < data.size()) {
        std::size_t n = data[i++];
        for (; n > 0 && i < data.size(); --n) {
            d.feed(data[i++]);
            if (d.queued() < 0 || d.queued() > 16) return "queue of " + std::to_string(d.queued());
            if (d.queued() > 8 && !(f = vaciar(d, nullptr)).empty()) return f;
        }
        d.expire();
        if (d.pending()) return "a sequence still held after the escape delay";
        if (!(f = vaciar(d, nullptr)).empty()) return f;
        // Nothing of what came before is carried on: a plain key is a plain key again.
        std::string teclas;
        d.feed('x');
        if (!(f = vaciar(d, &teclas)).empty()) return f;
        if (teclas != "x") return "a plain key after the escape delay came out changed";
        const auto& r = d.replies();
        if (r.text_w < 0 || r.text_h < 0) return "negative text area";
        if (r.sixel && !r.attrs) return "sixel without a device-attributes reply";
    }
    return "";
}

} // namespace arnes
