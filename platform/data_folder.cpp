/*
 * Finds and creates the per-user data folder, and shortens a path for display. user_data_folder
 * picks a base from the environment, appends the name and has make_folders create what is missing,
 * while shown_folder only compares text. HOME counts only when absolute, otherwise it is treated
 * as unset.
 */
#include "platform/data_folder.hpp"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>

namespace plat {

namespace {

std::string home_folder() {
    const char* home = std::getenv("HOME");
    return home && home[0] == '/' ? home : "";
}

// Makes each missing folder of an absolute path; a folder there already is fine.
bool make_folders(const std::string& path, std::string& error) {
    // The search starts at 1 to skip the leading slash: "/a/b" makes "/a", then finds no further
    // slash and makes the whole path.
    for (std::size_t at = path.find('/', 1);; at = path.find('/', at + 1)) {
        const std::string part = path.substr(0, at);
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
            error = "cannot make the folder " + part + ": " + std::strerror(errno);
            return false;
        }
        if (at == std::string::npos) break;
    }
    // mkdir also reports EEXIST for a plain file, so the finished path is checked to be a folder.
    struct stat st;
    if (::stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        error = path + " is not a folder";
        return false;
    }
    return true;
}

} // namespace

std::optional<std::string> user_data_folder(const std::string& name, std::string& error) {
    std::string base;
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && xdg[0] == '/') {
        base = xdg;
    } else {
        const std::string home = home_folder();
        if (home.empty()) {
            error = "no home folder: HOME is not set to an absolute path";
            return std::nullopt;
        }
        base = home + "/.local/share";
    }
    while (base.size() > 1 && base.back() == '/') base.pop_back();
    std::string path = base + "/" + name;
    if (!make_folders(path, error)) return std::nullopt;
    return path;
}

std::string shown_folder(const std::string& path) {
    const std::string home = home_folder();
    // The slash test keeps "/home/al" from matching "/home/alan/x"; a home of "/" is never
    // shortened.
    if (home.size() > 1 && path.compare(0, home.size(), home) == 0 &&
        (path.size() == home.size() || path[home.size()] == '/'))
        return "~" + path.substr(home.size());
    return path;
}

} // namespace plat
