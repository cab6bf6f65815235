// The start of the benchmarks that run on the stand-in vendor libraries: those load only when
// they come first on the library search path, so the program starts itself again with the
// stand-ins' folder in front of LD_LIBRARY_PATH before it runs.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <unistd.h>

namespace bench
{
// Runs run(argc, argv) once the stand-ins' folder leads the search path; else starts the program
// again with it there (and answers 1 only when that fails).
template <class TRun>
int RunWithStandinsFirst(const char* standinsFolder, int argc, char** argv, TRun run)
{
    const char* searchPath = std::getenv("LD_LIBRARY_PATH");
    if (searchPath != nullptr && std::strncmp(searchPath, standinsFolder, std::strlen(standinsFolder)) == 0)
    {
        return run(argc, argv);
    }
    std::string standinsFirst = standinsFolder;
    if (searchPath != nullptr && *searchPath != '\0')
    {
        standinsFirst.append(":").append(searchPath);
    }
    setenv("LD_LIBRARY_PATH", standinsFirst.c_str(), 1);
    execv("/proc/self/exe", argv);
    std::perror("execv");
    return 1;
}
} // namespace bench
