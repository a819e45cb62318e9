// The notice shown while the window is smaller than the PC's screen: what is needed, what
// there is, and the way out, wrapped at spaces and centred in whatever room there is.
#pragma once
#include <string>
#include <vector>

namespace plat::term {

// The notice's lines (CP437 bytes, no leading or trailing blanks, "" for a blank line) for a
// window of cols x rows that should be need_cols x need_rows. From 20 x 5 up the whole text
// fits, in a shorter wording where the longer one does not; below that it is cut.
std::vector<std::string> size_notice(int need_cols, int need_rows, int cols, int rows);

} // namespace plat::term
