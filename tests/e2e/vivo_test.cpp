// brevanto --check-live: the verdict of the stage as it stands in the grid follows each edit,
// beside a screen that stays exactly as it is without it.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

std::string salida(const std::string& orden, int& codigo) {
    std::string s;
    FILE* p = ::popen(orden.c_str(), "r");
    if (!p) return s;
    std::array<char, 4096> buf;
    std::size_t n;
    while ((n = std::fread(buf.data(), 1, buf.size(), p)) > 0) s.append(buf.data(), n);
    int st = ::pclose(p);
    codigo = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return s;
}

struct Foto {
    std::vector<std::string> filas;
    std::string estado; // the status line, "" when none
};

std::vector<Foto> fotos(const std::string& out) {
    std::vector<Foto> v;
    std::istringstream in(out);
    for (std::string l; std::getline(in, l);) {
        if (l.rfind("--- snap", 0) == 0)
            v.emplace_back();
        else if (v.empty())
            continue;
        else if (l.rfind("--- status ", 0) == 0)
            v.back().estado = l.substr(11);
        else
            v.back().filas.push_back(l);
    }
    return v;
}

std::string repetir(const std::string& s, int n) {
    std::string r;
    for (int i = 0; i < n; ++i) r += s + " ";
    return r;
}

} // namespace

TEST(VeredictoVivo, FollowsEachEditBesideAnUnchangedScreen) {
    const fs::path dir = fs::temp_directory_path() / ("e2e_vivo_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    // A floor on row 23, the start at column 40 of row 22; then a pit of six cells opens in
    // the floor, and the floor is mended again.
    struct Paso {
        std::string teclas;
        std::string veredicto; // how the status line's verdict starts
        std::string cursor;    // "Columna X, fila Y"
    };
    const std::vector<Paso> pasos = {
        {"", "No se puede jugar: falta el inicio", "Columna 1, fila 1"},
        {repetir("Down", 22) + repetir("p", 80) + "Up " + repetir("Left", 40) + "m",
         "Se puede ganar: ", "Columna 41, fila 22"},
        {"Down " + repetir("Right", 10) + repetir("Space", 6), "Sin salida", "Columna 57, fila 23"},
        {repetir("Left", 6) + repetir("p", 6), "Se puede ganar: ", "Columna 57, fila 23"},
    };
    std::string guion;
    for (const auto& p : pasos) guion += p.teclas + " wait:1000 snap\n";
    std::ofstream(dir / "k.txt") << guion;
    const std::string bin = BREVANTO_BIN;
    int vivo = -1, sin = -1;
    auto con = fotos(salida("cd " + dir.string() + " && " + bin +
                                " --headless --check-live --keys k.txt --idle 100",
                            vivo));
    auto base = fotos(
        salida("cd " + dir.string() + " && " + bin + " --headless --keys k.txt --idle 100", sin));
    fs::remove_all(dir);
    EXPECT_EQ(vivo, sin);
    ASSERT_EQ(con.size(), pasos.size() + 1); // and the last one at the end of the run
    ASSERT_EQ(base.size(), con.size());
    for (std::size_t i = 0; i < pasos.size(); ++i) {
        const auto& e = con[i].estado;
        EXPECT_EQ(e.rfind(pasos[i].cursor + " | " + pasos[i].veredicto, 0), 0u)
            << "step " << i << ": " << e;
        EXPECT_EQ(con[i].filas, base[i].filas) << "step " << i << ": the screen changed";
        EXPECT_EQ(base[i].estado, "") << "a status without --check-live";
    }
    // A stage without a way out says where the figure gets stuck: on the floor's row, at
    // the pit's near edge (columns 50 or 51, whichever cell the search counts the figure in).
    const auto desde = con[2].estado.find("Sin salida desde ");
    ASSERT_NE(desde, std::string::npos) << con[2].estado;
    const std::string donde = con[2].estado.substr(desde + 17, 5);
    EXPECT_TRUE(donde == "50,22" || donde == "51,22") << con[2].estado;
    // A won stage says how: its time and its keys.
    EXPECT_NE(con[1].estado.find(" s, "), std::string::npos) << con[1].estado;
    EXPECT_NE(con[1].estado.find(" teclas"), std::string::npos) << con[1].estado;
}
