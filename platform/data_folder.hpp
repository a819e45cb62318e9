// The user's own folder for a program's files, where the desktop's conventions put it.
#pragma once
#include <optional>
#include <string>

namespace plat {

// $XDG_DATA_HOME/NAME, or ~/.local/share/NAME when XDG_DATA_HOME is unset, empty or not an
// absolute path (as the XDG base directories say); every missing folder on the way is made.
// nullopt with error set when there is no home folder or a folder cannot be made.
std::optional<std::string> user_data_folder(const std::string& name, std::string& error);

// The folder as a title shows it: the home folder as "~".
std::string shown_folder(const std::string& path);

} // namespace plat
