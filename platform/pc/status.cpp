// The text a program shows beside the PC's screen: a status line and a title.
#include "platform/pc.hpp"

namespace plat {

void Pc::set_status(std::string_view new_status, std::string_view new_title,
                    std::string_view new_details) {
    // Longer than a row of the screen is more than any front-end shows.
    new_status = new_status.substr(0, kCols);
    new_title = new_title.substr(0, 4 * kCols);
    new_details = new_details.substr(0, 256 * kCols);
    if (new_status == status && new_title == title && new_details == details) return;
    status.assign(new_status);
    title.assign(new_title);
    details.assign(new_details);
    ++status_version;
    ++screen_version;
}

} // namespace plat
