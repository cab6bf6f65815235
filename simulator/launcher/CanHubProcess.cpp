/*
 * Runs the CAN hub as a child process and learns its port from the line it prints. Start spawns it
 * with its standard output on a pipe and reads until that line is there or the time is up; Stop
 * ends and reaps it. The process id ties them together: it is positive while there is a child to
 * stop and -1 after a stop or a failed spawn.
 */
#include "simulator/launcher/CanHubProcess.h"

#include "simulator/SimParentDeath.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>


namespace
{
constexpr int kStartMilliseconds = 5000;
constexpr int kStopMilliseconds = 5000;

// Waits for the child's end for at most the time; true when it ended.
bool WaitForEnd(pid_t pid, int milliseconds)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    int status = 0;
    // With WNOHANG the call gives 0 while the child runs and its id once it is reaped. An error,
    // such as no such child, also leaves the loop and counts as ended.
    while (waitpid(pid, &status, WNOHANG) == 0)
    {
        if (std::chrono::steady_clock::now() >= deadline)
        {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}
}

CCanHubProcess::~CCanHubProcess()
{
    Stop();
}

bool CCanHubProcess::Start(const std::string& capturePath)
{
    // A hub that still runs is stopped and reaped before the next one starts.
    Stop();
    int output[2];
    if (pipe(output) != 0)
    {
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, output[0]);
    std::vector<std::string> arguments = {"CanHub"};
    if (!capturePath.empty())
    {
        arguments.push_back("--pcap:" + capturePath);
    }
    std::vector<char*> argv;
    for (std::string& argument : arguments)
    {
        // These pointers lead into the strings of arguments, which must not change until the spawn
        // is done.
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    std::vector<std::string> environment = SimParentDeath::StarterEnvironment({});
    std::vector<char*> envp;
    for (std::string& entry : environment)
    {
        envp.push_back(entry.data());
    }
    envp.push_back(nullptr);
    const int spawned = posix_spawn(&m_pid, CANHUB_PATH, &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // With the parent's copy of the write end closed, read can report the end of the output when
    // the hub dies early, instead of waiting out the deadline.
    close(output[1]);
    if (spawned != 0)
    {
        // posix_spawn leaves the id unspecified when it fails; -1 keeps Stop from signalling some
        // other process.
        m_pid = -1;
        close(output[0]);
        return false;
    }
    // The one line "127.0.0.1:<port>".
    std::string line;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kStartMilliseconds);
    // The line may come in pieces, so it is gathered up to its newline. The short poll lets the
    // deadline be checked while nothing arrives.
    while (line.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline)
    {
        pollfd polled = {output[0], POLLIN, 0};
        char buffer[64];
        if (poll(&polled, 1, 50) > 0)
        {
            const ssize_t got = read(output[0], buffer, sizeof(buffer));
            if (got <= 0)
            {
                break;
            }
            line.append(buffer, static_cast<size_t>(got));
        }
    }
    close(output[0]);
    const size_t colon = line.find(':');
    m_port = colon == std::string::npos ? 0 : static_cast<uint16_t>(std::strtoul(line.c_str() + colon + 1, nullptr, 10));
    if (m_port == 0)
    {
        Stop();
        return false;
    }
    return true;
}

void CCanHubProcess::Stop()
{
    // kill with an id of 0 or -1 would reach a whole group of processes, so it must not get past
    // here.
    if (m_pid <= 0)
    {
        return;
    }
    kill(m_pid, SIGTERM);
    if (!WaitForEnd(m_pid, kStopMilliseconds))
    {
        kill(m_pid, SIGKILL);
        // The second wait reaps the killed child, which would otherwise remain as a zombie.
        WaitForEnd(m_pid, kStopMilliseconds);
    }
    m_pid = -1;
}
