// A small program on the emulated PC for the terminal checks: a screen of every glyph in
// known colours, a blinking cell, the cursor at a known place, each key shown by its codes,
// a picture on the pixel screen on "g", the 50-row mode on "t", the last row blanked on "b"
// and written for two seconds on "w", the end on ESC.
#include <cstdio>
#include <string>

#include "platform/cli.hpp"

namespace {

void draw_text(plat::Pc& pc) {
    pc.TEXTCOLOR(15);
    pc.TEXTBACKGROUND(0);
    pc.CLRSCR();
    pc.WRITE("PRUEBA DEL TERMINAL");
    // 16 rows of 16 glyphs; glyph g in colour g % 16 on background (g / 16) % 8. Written
    // into the cells, since 7, 8, 10 and 13 are controls when written as characters.
    for (int g = 0; g < 256; ++g)
        pc.cell(1 + 2 * (g % 16), 3 + g / 16) =
            plat::Cell{static_cast<uint8_t>(g), static_cast<uint8_t>(g % 16 + 16 * ((g / 16) % 8))};
    ++pc.screen_version;
    pc.TEXTBACKGROUND(0);
    pc.GOTOXY(40, 3);
    pc.TEXTCOLOR(14 + 16); // yellow, blinking
    pc.WRITE("PARPADEO");
    pc.TEXTCOLOR(7);
    pc.GOTOXY(1, pc.rows);
    pc.WRITE("fin");
    pc.GOTOXY(40, 20);
}

void draw_picture(plat::Pc& pc) {
    pc.INITGRAPH();
    // Sixteen bars, one per colour, and a white frame.
    for (int c = 0; c < 16; ++c) {
        pc.SETCOLOR(c);
        for (int x = c * 40; x < c * 40 + 40; ++x) pc.LINE(x, 40, x, 439);
    }
    pc.SETCOLOR(15);
    pc.LINE(0, 0, 639, 0);
    pc.LINE(0, 479, 639, 479);
    pc.LINE(0, 0, 0, 479);
    pc.LINE(639, 0, 639, 479);
}

} // namespace

int main(int argc, char** argv) {
    const plat::ProgramInfo info{
        "probe", "Shows a test screen on the terminal.",
        "  --files  the picture until a file \"text\" exists, then the text until \"end\"\n", 25};
    plat::Options o;
    if (auto rc = plat::parse_options(argc, argv, info, o)) return *rc;
    plat::Pc pc;
    int code = 0;
    auto fe = plat::make_frontend(o, info, pc, code);
    if (!fe) return code;
    try {
        if (!o.rest.empty() && o.rest[0] == "--files") {
            // Without a keyboard (xterm under Xvfb): the picture until the file "text" exists,
            // then the text screen until the file "end" exists.
            draw_picture(pc);
            while (!pc.exists("text")) pc.DELAY(20);
            pc.CLOSEGRAPH();
            draw_text(pc);
            while (!pc.exists("end")) pc.DELAY(20);
            return fe->finish(pc, 0);
        }
        draw_text(pc);
        int line = 0;
        for (;;) {
            uint8_t k = pc.READKEY();
            if (k == 27) break;
            if (k == 'g' && !pc.graphics) {
                draw_picture(pc);
                continue;
            }
            if (pc.graphics) {
                pc.CLOSEGRAPH();
                draw_text(pc);
                continue;
            }
            if (k == 't') {
                pc.TEXTMODE(plat::kStartMode + (pc.rows == 25 ? plat::kFont8x8 : 0));
                draw_text(pc);
                continue;
            }
            if (k == 'b' || k == 'w') {
                pc.GOTOXY(1, pc.rows);
                pc.TEXTCOLOR(7);
                pc.WRITE(k == 'w' ? "fila 25" : "   ");
                if (k == 'b') continue;
                pc.DELAY(2000);
                pc.GOTOXY(1, pc.rows);
                pc.WRITE("       ");
                pc.GOTOXY(40, 20);
                continue;
            }
            if (k == 'p') { // a busy wait, like the game's pause
                while (!pc.KEYPRESSED()) {
                }
                continue;
            }
            std::string text = std::to_string(line + 1) + ": tecla " + std::to_string(k);
            if (k == 0) text += " " + std::to_string(pc.READKEY());
            pc.GOTOXY(1, 21 + line % 3);
            pc.TEXTCOLOR(7);
            pc.WRITE(text + "        ");
            ++line;
            pc.GOTOXY(40, 20);
        }
        return fe->finish(pc, 0);
    } catch (const plat::RunEnd& e) {
        return fe->finish(pc, e.code);
    }
}
