// Starts like a guarded studio program, then says "running" and waits for
// its standard input to close.
#include "studio_common/SingleInstanceGuard.h"

#include <cstdio>
#include <cstring>
#include <unistd.h>

int main(int argc, char** argv)
{
    using kelvo::StudioProgram;
    StudioProgram program = StudioProgram::Tessaly;
    if (argc > 1 && std::strcmp(argv[1], "quillon") == 0)
        program = StudioProgram::Quillon;
    else if (argc > 1 && std::strcmp(argv[1], "pomwall") == 0)
        program = StudioProgram::Pomwall;

    kelvo::SingleInstanceGuard guard(program);
    if (guard.refused())
        return 0;
    std::printf("running %s\n", guard.guarded() ? "guarded" : "unguarded");
    std::fflush(stdout);
    char buffer[64];
    while (::read(STDIN_FILENO, buffer, sizeof buffer) > 0) {
    }
    return 0;
}
