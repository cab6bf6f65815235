// The resident memory of this process, for the tests and benchmarks that watch it grow.
#pragma once

#include <cstdlib>
#include <fstream>
#include <string>

// The resident set in kB (VmRSS of /proc/self/status); -1 when it cannot be read.
inline long ResidentKilobytes()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
    {
        if (line.rfind("VmRSS:", 0) == 0)
        {
            return std::strtol(line.c_str() + 6, nullptr, 10);
        }
    }
    return -1;
}
