// Names that come from outside (a line of a campaign's list, a file picked in the browser)
// shown in a message: what a terminal or a page would act on or cannot show is written as
// an escape, so the message reads as one line and names the bytes exactly.
#pragma once
#include <string>
#include <string_view>

namespace plat {

// The bytes as UTF-8 text with every byte outside well-formed UTF-8, every control
// character (C0, DEL, C1) and every invisible direction or joiner mark escaped: a byte of a
// control character or of a broken sequence as \xNN, an invisible mark as \uNNNN, and the
// backslash and the quote each behind a backslash, so that the escape reads back unambiguously.
std::string escaped_name(std::string_view bytes);

} // namespace plat
