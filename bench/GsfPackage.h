// The firmware packages of the benchmarks: a folder tree (a copy of a fixture under
// tests/data/packages/) turned into a package by `gsf createole`, started without a shell.
#pragma once

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace bench
{
// The package of the tree's entries (its top-level elements); false when gsf failed.
inline bool WriteGsfPackage(const std::string& treeFolder, const std::string& packagePath)
{
    std::vector<std::string> arguments = {"gsf", "createole", packagePath};
    for (const auto& entry : std::filesystem::directory_iterator(treeFolder))
    {
        arguments.push_back(entry.path().string());
    }
    std::vector<char*> argv;
    for (std::string& argument : arguments)
    {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    pid_t child = 0;
    if (::posix_spawnp(&child, "gsf", nullptr, nullptr, argv.data(), environ) != 0)
    {
        std::fprintf(stderr, "gsf did not start\n");
        return false;
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
} // namespace bench
