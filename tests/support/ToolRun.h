// For tests that let an outside tool check what the library wrote (xsltproc, xmllint, openssl,
// python3, tshark ...): whether a program is on the PATH, and one bounded run of a program from an
// argument vector (never a shell), its output and errors into files, and a run that the test
// kills when it has seen what it waited for.
#pragma once

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

extern char** environ;

inline bool IsOnPath(const std::string& program)
{
    const char* path = std::getenv("PATH");
    std::string folders = path != nullptr ? path : "";
    for (size_t start = 0; start <= folders.size();)
    {
        const size_t end = std::min(folders.find(':', start), folders.size());
        const std::string candidate = folders.substr(start, end - start) + "/" + program;
        if (end > start && access(candidate.c_str(), X_OK) == 0)
        {
            return true;
        }
        start = end + 1;
    }
    return false;
}

// Starts the program (arguments[0], a path or a name looked up on the PATH), its standard output
// written to outputPath and its errors to errorPath; its process id, or 0 when it could not be run.
inline pid_t SpawnTool(std::vector<std::string> arguments, const std::string& outputPath,
                       const std::string& errorPath)
{
    if (arguments.empty())
    {
        return 0;
    }
    std::vector<char*> argv;
    for (std::string& argument : arguments)
    {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errorPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t child = 0;
    const int spawned = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return spawned == 0 ? child : 0;
}

// Waits for the started program's end; its exit status, or -1 when it was ended by a signal or
// took longer than the time-out (it is killed then). Until it ends, the check is asked every 5 ms:
// when it answers true, the program is killed with SIGKILL at once and -2 answered.
template <typename Check>
int WaitForTool(pid_t child, std::chrono::milliseconds timeOut, Check&& killNow)
{
    const auto deadline = std::chrono::steady_clock::now() + timeOut;
    int status = 0;
    while (waitpid(child, &status, WNOHANG) == 0)
    {
        const bool kill = killNow();
        if (kill || std::chrono::steady_clock::now() > deadline)
        {
            ::kill(child, SIGKILL);
            waitpid(child, &status, 0);
            return kill ? -2 : -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The exit status of the program, its standard output written to outputPath and its errors to
// errorPath; -1 when it could not be run, ended by a signal or took longer than the time-out (it
// is then killed).
inline int RunTool(std::vector<std::string> arguments, const std::string& outputPath = "/dev/null",
                   const std::string& errorPath = "/dev/null",
                   std::chrono::milliseconds timeOut = std::chrono::seconds(60))
{
    const pid_t child = SpawnTool(std::move(arguments), outputPath, errorPath);
    return child == 0 ? -1 : WaitForTool(child, timeOut, [] { return false; });
}
