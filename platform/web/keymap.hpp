// Browser keyboard events turned into the keys a PC keyboard would deliver. The event's
// strings come from the page and are never trusted: anything not recognised is no key.
#pragma once
#include <cstdint>
#include <string_view>

namespace plat::web {

struct EventMods {
    bool shift = false, ctrl = false, alt = false, meta = false;
};

// The PC key for a keydown event (its `code` and `key`, UTF-8): 0..255 a character,
// kExtended | scan an extended key; -1 when the PC has no such key or the event belongs to
// the browser (its shortcuts, function keys, lone modifiers).
int pc_key(std::string_view code, std::string_view key, EventMods mods);

} // namespace plat::web
