// Reads a screen captured with `tmux capture-pane -e -p` and tells what one cell shows:
//   terminal_cells FILE ROW COL   prints "GLYPH FG BG FLAGS" (colours as numbers or "d" for
//                                 the default; flags: b bold, d dim, k blink, r reverse, -)
//   terminal_cells FILE ROW       prints the row's text
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The defaults double as the answer for a column outside the row: a space, default colours and no
// flags.
struct Cell {
    std::string glyph = " ";
    std::string fg = "d", bg = "d";
    bool bold = false, dim = false, blink = false, reverse = false;
};

// The attributes in force while a line is read; each glyph takes a copy of them into its Cell.
struct Pen {
    std::string fg = "d", bg = "d";
    bool bold = false, dim = false, blink = false, reverse = false;
};

// Applies the parameters of one colour sequence from left to right, so later ones win: "0;1;33"
// resets the pen, sets bold, then sets fg to "3". Bright colours follow the eight plain ones, so
// 91 gives "9". Codes not listed leave the pen as it is.
void sgr(Pen& p, const std::string& params) {
    std::vector<int> v;
    std::stringstream ss(params);
    std::string item;
    while (std::getline(ss, item, ';')) v.push_back(item.empty() ? 0 : std::atoi(item.c_str()));
    // A sequence with no parameters, ESC [ m, means a reset, the same as a single 0.
    if (v.empty()) v.push_back(0);
    for (std::size_t i = 0; i < v.size(); ++i) {
        int n = v[i];
        if (n == 0)
            p = Pen{};
        else if (n == 1)
            p.bold = true;
        else if (n == 2)
            p.dim = true;
        else if (n == 5)
            p.blink = true;
        else if (n == 7)
            p.reverse = true;
        else if (n == 22)
            p.bold = p.dim = false;
        else if (n == 25)
            p.blink = false;
        else if (n == 27)
            p.reverse = false;
        else if (n >= 30 && n <= 37)
            p.fg = std::to_string(n - 30);
        else if (n >= 90 && n <= 97)
            p.fg = std::to_string(n - 90 + 8);
        else if (n >= 40 && n <= 47)
            p.bg = std::to_string(n - 40);
        else if (n >= 100 && n <= 107)
            p.bg = std::to_string(n - 100 + 8);
        else if (n == 39)
            p.fg = "d";
        else if (n == 49)
            p.bg = "d";
        else if ((n == 38 || n == 48) && i + 2 < v.size() && v[i + 1] == 5) {
            (n == 38 ? p.fg : p.bg) = std::to_string(v[i + 2]);
            // Steps over the 5 and the colour index. Otherwise "38;5;1" would set fg to "1" and
            // then also turn on blink and bold.
            i += 2;
        }
    }
}

// tmux carries the pen from one line to the next.
std::vector<Cell> parse_row(const std::string& line, Pen& pen) {
    // One entry per glyph, so column COL is at index COL - 1; escape sequences add none.
    std::vector<Cell> row;
    for (std::size_t i = 0; i < line.size();) {
        unsigned char c = static_cast<unsigned char>(line[i]);
        if (c == 0x1b && i + 1 < line.size() && line[i + 1] == '[') {
            // Looks for the final byte of the sequence, the first in 0x40 to 0x7e; the parameters
            // lie before it.
            std::size_t j = i + 2;
            while (j < line.size() && !(line[j] >= 0x40 && line[j] <= 0x7e)) ++j;
            // Only sequences ending in "m" change the pen; others are skipped.
            if (j < line.size() && line[j] == 'm') sgr(pen, line.substr(i + 2, j - i - 2));
            // If the line ends before a final byte, j is the line's size and this ends the loop.
            i = j + 1;
            continue;
        }
        // Length of the UTF-8 glyph, from its first byte: 0xE2, which starts the box-drawing
        // characters, gives 3.
        std::size_t n = c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
        Cell cell;
        cell.glyph = line.substr(i, n);
        cell.fg = pen.fg, cell.bg = pen.bg;
        cell.bold = pen.bold, cell.dim = pen.dim, cell.blink = pen.blink,
        cell.reverse = pen.reverse;
        row.push_back(cell);
        i += n;
    }
    return row;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: terminal_cells FILE ROW [COL]\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    int r = std::atoi(argv[2]);
    // Rows count from 1. A row outside the capture, or text that atoi reads as 0, prints an empty
    // line and still exits with 0.
    if (r < 1 || r > static_cast<int>(lines.size())) {
        std::printf("\n");
        return 0;
    }
    Pen pen;
    std::vector<Cell> row;
    // The rows above are parsed for their effect on the pen alone; row keeps just the last result.
    // Starting at row r would lose a colour set further up.
    for (int i = 1; i <= r; ++i) row = parse_row(lines[static_cast<std::size_t>(i - 1)], pen);
    if (argc == 3) {
        std::string text;
        for (auto& c : row) text += c.glyph;
        std::printf("%s\n", text.c_str());
        return 0;
    }
    int col = std::atoi(argv[3]);
    // Columns count from 1 too; one past the end of the row reads as a blank default cell.
    Cell c = col >= 1 && col <= static_cast<int>(row.size())
                 ? row[static_cast<std::size_t>(col - 1)]
                 : Cell{};
    // Flags come in the fixed order b, d, k, r, so a bold, reversed cell prints "br" and a caller
    // can compare the whole string.
    std::string flags = std::string(c.bold ? "b" : "") + (c.dim ? "d" : "") + (c.blink ? "k" : "") +
                        (c.reverse ? "r" : "");
    std::printf("%s %s %s %s\n", c.glyph.c_str(), c.fg.c_str(), c.bg.c_str(),
                flags.empty() ? "-" : flags.c_str());
    return 0;
}
