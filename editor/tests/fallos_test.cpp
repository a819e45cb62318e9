// Stage numbers that would leave the folder, saves that fail or are cut short, and files
// that exist but cannot be read.
#include "editor/tests/banco.hpp"
#include "platform/cp437.hpp"

namespace {

namespace fs = std::filesystem;
using plat::operator""_cp;
using prueba::EditorTest;
using prueba::fila;
using prueba::leer;

const std::string kMuros = std::string(79, '2') + "5\r\n";

std::string muros(int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += kMuros;
    return s;
}

TEST_F(EditorTest, ASaveNumberWithASlashWritesNothingOutsideTheFolder) {
    fs::create_directories("trabajo/etapa");
    fs::current_path("trabajo");
    // Confirmed, "etapa" + "/../../fuera" + ".pas" would be a file above "trabajo".
    EXPECT_FALSE(correr("p Esc 1 \"/../../fuera\" Enter s"));
    EXPECT_FALSE(fs::exists(carpeta.dir / "fuera.pas"));
    EXPECT_TRUE(fs::is_empty("etapa"));
    EXPECT_EQ(fila(pc, 47), "Número de etapa no válido"_cp);
    EXPECT_EQ(fila(pc, 44), "") << "the prompt and the answer are blanked";
    EXPECT_EQ(fila(pc, 45), "");
}

TEST_F(EditorTest, ARefusedSaveNumberAsksNoConfirmation) {
    // Had the question been asked, the "4" would answer it and the menu would still wait.
    EXPECT_FALSE(correr("Esc 1 \"a/b\" Enter 4"));
    EXPECT_EQ(b.SALVA, 4);
}

TEST_F(EditorTest, ALoadNumberWithASlashReadsNothing) {
    fs::create_directory("etapa");
    prueba::escribir("etapa/x.pas", muros(23));
    EXPECT_FALSE(correr("a Esc 2 \"/x\" Enter s"));
    EXPECT_EQ(fila(pc, 1), "a");
    EXPECT_EQ(b.A[1][1], 6);
    EXPECT_EQ(b.A[2][1], 0);
    EXPECT_EQ(fila(pc, 47), "Número de etapa no válido"_cp);
    EXPECT_EQ(fila(pc, 43), "");
    EXPECT_EQ(fila(pc, 44), "");
    // No question took the "s": editing read it and showed the state of (1, 1).
    EXPECT_EQ(fila(pc, 49), "6");
}

TEST_F(EditorTest, ANulInTheFallbackNumberSavesNothing) {
    // Cut at the NUL, the name would be "etapa7" without ".pas".
    prueba::escribir("etapas1.dat", std::string("7\0x\r\n1\r\n", 8));
    EXPECT_FALSE(correr("Esc 1 Enter s"));
    EXPECT_EQ(carpeta.contenido(), std::vector<std::string>{"etapas1.dat"});
    EXPECT_EQ(fila(pc, 47), "Número de etapa no válido"_cp);
}

TEST_F(EditorTest, ASaveCutShortLeavesTheOldStageIntact) {
    prueba::escribir("etapa7.pas", "OLD");
    {
        brevanto::Brevanto otro(pc);
        fe.poner("p Esc 1 \"7\" Enter s");
        fe.en_delay = [this](plat::Pc&) {
            if (fe.delays == 1000) throw plat::RunEnd{9};
        };
        EXPECT_THROW(brevanto::PROGRAMA(otro), plat::RunEnd);
        EXPECT_EQ(leer("etapa7.pas"), "OLD");
    }
    EXPECT_EQ(carpeta.contenido(), std::vector<std::string>{"etapa7.pas"})
        << "the unfinished file is removed";
}

TEST_F(EditorTest, ASaveThatCannotWriteSaysSo) {
    // The file is written in full, but it cannot take the place of a folder of its name.
    fs::create_directory("etapa7.pas");
    EXPECT_FALSE(correr("p Esc 1 \"7\" Enter s"));
    EXPECT_TRUE(fs::is_directory("etapa7.pas"));
    EXPECT_EQ(fe.delays, 1840) << "the cell loop runs through";
    EXPECT_EQ(fila(pc, 46), "");
    EXPECT_EQ(fila(pc, 47), "No se pudo guardar la etapa");
    EXPECT_EQ(b.SALVA, 0) << "the menu waits again";
}

TEST_F(EditorTest, TheMessageGoesAtTheNextMenuChoice) {
    fs::create_directory("etapa7.pas");
    EXPECT_FALSE(correr("Esc 1 \"7\" Enter s 1"));
    EXPECT_EQ(fila(pc, 47), "") << "blanked as the next save begins";
    EXPECT_EQ(pc.cy, 44);
    EXPECT_EQ(fila(pc, 44),
              prueba::recortar("¿Con qué número de etapa?(ENTER para última etapa): "_cp));
}

TEST_F(EditorTest, TheMessageStaysUntilAMenuChoice) {
    fs::create_directory("etapa7.pas");
    EXPECT_FALSE(correr("Esc 1 \"7\" Enter s x"));
    EXPECT_EQ(fila(pc, 47), "No se pudo guardar la etapa");
}

TEST_F(EditorTest, ALoadThatCannotReadSaysSo) {
    fs::create_directory("etapa7.pas");
    EXPECT_FALSE(correr("p Esc 2 \"7\" Enter s"));
    EXPECT_EQ(fila(pc, 47), "No se pudo leer la etapa");
    EXPECT_EQ(fila(pc, 1), "p");
    EXPECT_EQ(b.A[1][1], 2);
    EXPECT_EQ(fila(pc, 44), "");
}

TEST_F(EditorTest, AfterAFailureAGoodSaveIsSilent) {
    fs::create_directory("etapa7.pas");
    EXPECT_FALSE(correr("Esc 1 \"7\" Enter s 1 \"8\" Enter s"));
    EXPECT_EQ(fila(pc, 47), "");
    EXPECT_EQ(leer("etapa8.pas").size(), 1886u);
}

} // namespace
