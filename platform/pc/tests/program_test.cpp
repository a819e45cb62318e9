// External programs.
#include <gtest/gtest.h>

#include "platform/pc/tests/support.hpp"

using namespace plat;
using namespace plat::pc_tests;

TEST_F(FileTest, ExecStartsOnlyAProgramOfThisFolder) {
    // The script joins its first two arguments with a dash, so "/set-tolv" shows that the double
    // space parted two arguments without an empty one between them.
    write_file("prog.sh", "#!/bin/sh\necho \"$1-$2\" > salida.txt\n");
    fs::permissions("prog.sh", fs::perms::owner_all);
    pc.EXEC("prog.sh", "/set  tolv");
    EXPECT_FALSE(fs::exists("salida.txt")) << "started before the user allowed it";
    pc.exec_allowed = true;
    pc.EXEC("prog.sh", "/set  tolv");
    EXPECT_EQ(read_all("salida.txt"), "/set-tolv\n");
    fs::remove("salida.txt");
    // Dropping the "../" would run the local script and create the file again.
    pc.EXEC("../prog.sh", "x");
    pc.EXEC("falta.exe", "/set tolv");
    EXPECT_FALSE(fs::exists("salida.txt"));
}
