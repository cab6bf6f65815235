/*
 * Runs an Xvfb child process for the life of the object and points DISPLAY at it. The constructor
 * gives the server the write end of a pipe, reads the display number up to its newline and only
 * then fills m_display, by which IsRunning answers. A failure before that leaves the environment
 * untouched. The destructor goes by m_pid alone, so it also stops a server that started but never
 * named its display.
 */
#include "tests/ui_qt/XvfbDisplay.h"

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace
{
constexpr int kStartMilliseconds = 10000;
constexpr int kStopMilliseconds = 5000;
}

CXvfbDisplay::CXvfbDisplay()
{
    int pipeEnds[2];
    if (::pipe2(pipeEnds, O_CLOEXEC) != 0)
    {
        return;
    }
    // The server writes its display number to descriptor 3 of its own.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The duplicate does not inherit the close-on-exec flag, so descriptor 3 stays open in the
    // server while the pipe's original ends close.
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 3);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<std::string> arguments = {"Xvfb", "-displayfd", "3", "-screen", "0", "1280x1024x24", "-nolisten", "tcp"};
    std::vector<char*> argv;
    for (std::string& argument : arguments)
    {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    const int spawned = posix_spawnp(&m_pid, "Xvfb", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeEnds[1]);
    if (spawned != 0)
    {
        m_pid = -1;
        ::close(pipeEnds[0]);
        return;
    }
    std::string number;
    pollfd readable = {pipeEnds[0], POLLIN, 0};
    while (number.find('\n') == std::string::npos && ::poll(&readable, 1, kStartMilliseconds) > 0)
    {
        char buffer[16];
        const ssize_t count = ::read(pipeEnds[0], buffer, sizeof(buffer));
        // Zero means that the pipe has closed. The write end on this side is already shut, so a
        // server that exits early ends the wait at once.
        if (count <= 0)
        {
            break;
        }
        number.append(buffer, static_cast<size_t>(count));
    }
    ::close(pipeEnds[0]);
    const size_t end = number.find('\n');
    if (end == std::string::npos)
    {
        return;
    }
    number.resize(end);
    m_display = std::string(1, ':').append(number.data(), number.size());
    ::setenv("DISPLAY", m_display.c_str(), 1);
    ::unsetenv("WAYLAND_DISPLAY");
}

CXvfbDisplay::~CXvfbDisplay()
{
    if (m_pid > 0)
    {
        ::kill(m_pid, SIGTERM);
        int status = 0;
        // waitpid answers 0 while the child still runs; after 500 rounds of 10 milliseconds the
        // server is killed outright and then reaped.
        for (int waited = 0; ::waitpid(m_pid, &status, WNOHANG) == 0; waited += 10)
        {
            if (waited >= kStopMilliseconds)
            {
                ::kill(m_pid, SIGKILL);
                ::waitpid(m_pid, &status, 0);
                break;
            }
            ::usleep(10000);
        }
    }
}

bool CXvfbDisplay::IsRunning() const
{
    return !m_display.empty();
}

const std::string& CXvfbDisplay::GetDisplay() const
{
    return m_display;
}
