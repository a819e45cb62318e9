#include "platform/cli.hpp"

int main(int argc, char** argv) {
    const plat::ProgramInfo info{"brevanto", "The stage editor.", "", 50};
    plat::Options o;
    if (auto rc = plat::parse_options(argc, argv, info, o)) return *rc;
    return 0;
}
