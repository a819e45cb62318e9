// The text screen's cells as the bytes a terminal is sent, built here rather than through a
// library's model of the whole screen: a blink's picture is a move, a look and a line of
// glyphs, a few thousand instructions after a sleep instead of a hundred thousand.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace plat::term {

class TextOut {
  public:
    struct Terminal {
        // Appends what puts the cursor at row y, column x (0-based).
        std::function<void(std::string&, int y, int x)> move;
        // Appends what sets a look (PC colours: fg | bg << 4) from any other.
        std::function<void(std::string&, uint8_t look)> look;
        // Appends what sets the look the terminal had before (the one another writer expects).
        std::function<void(std::string&)> rest;
    };

    explicit TextOut(Terminal t) : t_(std::move(t)) {}

    // A glyph (its bytes, one cell wide) at row y, column x, in a look.
    void put(int y, int x, std::string_view glyph, uint8_t look);
    // The same for a character, sent in UTF-8.
    void put(int y, int x, char32_t glyph, uint8_t look);
    // The cursor to a cell (to show it there).
    void move(int y, int x);
    void set_look(uint8_t look);
    // Back to the terminal's look before, when another was set.
    void rest();
    // Something else wrote to the terminal: where the cursor is and which look is set are
    // no longer known.
    void forget() { y_ = x_ = look_ = -1; }
    // The terminal's width: after a glyph in its last column the cursor's place is the
    // terminal's own (it may wrap).
    void set_cols(int cols) { cols_ = cols; }

    const std::string& bytes() const { return out_; }
    void clear() { out_.clear(); }

  private:
    Terminal t_;
    std::string out_;
    int cols_ = 80;
    int y_ = -1, x_ = -1, look_ = -1;
};

} // namespace plat::term
