// Lets the simulator's programs end with the process that started them, also when a signal ends
// that process before it could stop them: the starter names itself in ZELTO_SIM_PARENT_PID in the
// program's environment, and the program asks the kernel for a signal at the starter's end. The
// kernel sends it when the starting thread ends, so a starter starts them from a thread that lives
// as long as it needs them.
#pragma once

#include <cstdlib>
#include <string>
#include <sys/prctl.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace SimParentDeath
{
constexpr const char* kVariable = "ZELTO_SIM_PARENT_PID";

// The environment of this process for a program it starts, the starter named: each entry given
// ("NAME=value") takes the place of the one of its name.
inline std::vector<std::string> StarterEnvironment(std::vector<std::string> entries)
{
    entries.push_back(std::string(kVariable) + "=" + std::to_string(getpid()));
    std::vector<std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry)
    {
        const std::string text(*entry);
        const std::string name = text.substr(0, text.find('=') + 1);
        bool replaced = false;
        for (const std::string& given : entries)
        {
            replaced = replaced || given.compare(0, name.size(), name) == 0;
        }
        if (!replaced)
        {
            environment.push_back(text);
        }
    }
    environment.insert(environment.end(), entries.begin(), entries.end());
    return environment;
}

// In the started program: the signal comes when the starter named in the environment ends. False
// when it has ended already (the program then stops); true when no starter is named.
inline bool Follow(int signal)
{
    const char* text = std::getenv(kVariable);
    if (text == nullptr)
    {
        return true;
    }
    const pid_t starter = static_cast<pid_t>(std::strtol(text, nullptr, 10));
    unsetenv(kVariable);
    if (prctl(PR_SET_PDEATHSIG, signal) != 0)
    {
        return true;
    }
    // The starter may have ended before the request: then the program has another parent already.
    return getppid() == starter;
}
}
