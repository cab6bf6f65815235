/*
 * Runs the simulator as a child whose standard output and error arrive through two pipes, with a
 * private runtime folder in its environment. Start sets up the pipes and the process, ReadLine
 * cuts the output into lines, and WaitForExit polls for the end while it empties the error pipe.
 * Stop builds on WaitForExit, and the destructor and a repeated Start build on Stop. m_pid is
 * positive only while a child is still to be reaped, and the calls that signal rely on that.
 */
#include "simulator/launcher/SimulatorProcess.h"

#include "simulator/SimParentDeath.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>


namespace
{
// The steady clock keeps deadlines right when the system time is changed.
int64_t NowMilliseconds()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
} // namespace

std::string GetKora4ModelText(const std::string& extraLines)
{
    std::ifstream file(std::string(PRAXSIMULATOR_MODELS_DIR) + "/kora4.sim");
    std::stringstream text;
    text << file.rdbuf();
    // The line feed keeps the first extra line apart from a last model line that has none.
    return text.str() + "\n" + extraLines;
}

CSimulatorProcess::CSimulatorProcess()
{
    const char* temporary = std::getenv("TMPDIR");
    std::string pattern = std::string(temporary != nullptr && *temporary != '\0' ? temporary : "/tmp") +
                          "/praxsim-XXXXXX";
    // mkdtemp writes the real name over the X characters, so pattern is the folder's path
    // afterwards. When it fails the folder stays empty and Start refuses to run.
    if (mkdtemp(pattern.data()) != nullptr)
    {
        m_runtimeFolder = pattern;
        m_ownsRuntimeFolder = true;
    }
}

CSimulatorProcess::CSimulatorProcess(const std::string& runtimeFolder) : m_runtimeFolder(runtimeFolder)
{
}

CSimulatorProcess::~CSimulatorProcess()
{
    int exitCode = 0;
    if (m_pid > 0)
    {
        // The process goes before the folder it works in is removed.
        Stop(SIGKILL, 5000, exitCode);
    }
    for (int fd : {m_stdout, m_stderr})
    {
        if (fd >= 0)
        {
            close(fd);
        }
    }
    if (m_ownsRuntimeFolder)
    {
        // The overload with an error code does not throw for a file that cannot be removed, which
        // matters in a destructor.
        std::error_code ignored;
        std::filesystem::remove_all(m_runtimeFolder, ignored);
    }
}

bool CSimulatorProcess::Start(const std::vector<std::string>& arguments)
{
    // A simulator that still runs is stopped and reaped before the next one starts.
    if (m_pid > 0)
    {
        int exitCode = 0;
        Stop(SIGKILL, 5000, exitCode);
    }
    // Started again after a stop: the pipes of the process before go, and what it printed.
    for (int* fd : {&m_stdout, &m_stderr})
    {
        if (*fd >= 0)
        {
            close(*fd);
            *fd = -1;
        }
    }
    m_stdoutBuffer.clear();
    int outPipe[2];
    int errPipe[2];
    // O_CLOEXEC keeps these descriptors out of started programs; the copies that dup2 makes as the
    // child's output and error do not carry the flag.
    if (m_runtimeFolder.empty() || pipe2(outPipe, O_CLOEXEC) != 0)
    {
        return false;
    }
    if (pipe2(errPipe, O_CLOEXEC) != 0)
    {
        close(outPipe[0]);
        close(outPipe[1]);
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, outPipe[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, errPipe[1], STDERR_FILENO);

    std::vector<std::string> argumentTexts = {"PraxSimulator"};
    argumentTexts.insert(argumentTexts.end(), arguments.begin(), arguments.end());
    // argv holds pointers into argumentTexts, so those strings must stay unchanged until the spawn
    // has returned. The same holds for envp below.
    std::vector<char*> argv;
    for (std::string& text : argumentTexts)
    {
        argv.push_back(text.data());
    }
    argv.push_back(nullptr);

    std::vector<std::string> environmentTexts =
        SimParentDeath::StarterEnvironment({"XDG_RUNTIME_DIR=" + m_runtimeFolder});
    std::vector<char*> envp;
    for (std::string& text : environmentTexts)
    {
        envp.push_back(text.data());
    }
    envp.push_back(nullptr);

    const int result = posix_spawn(&m_pid, PRAXSIMULATOR_PATH, &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // The parent gives up its write ends, or a read would never report the end of the output after
    // the child is gone.
    close(outPipe[1]);
    close(errPipe[1]);
    m_stdout = outPipe[0];
    m_stderr = errPipe[0];
    // Non-blocking reads let DrainErrorOutput stop when the pipe is empty while the child still
    // runs.
    fcntl(m_stdout, F_SETFL, O_NONBLOCK);
    fcntl(m_stderr, F_SETFL, O_NONBLOCK);
    if (result != 0)
    {
        // posix_spawn leaves the pid unspecified on failure, so it is put back to the value for no
        // process.
        m_pid = -1;
        return false;
    }
    return true;
}

bool CSimulatorProcess::ReadLine(std::string& line, int timeoutMilliseconds)
{
    const int64_t deadline = NowMilliseconds() + timeoutMilliseconds;
    for (;;)
    {
        // Buffered text comes first: one read may bring several lines, and each later call then
        // takes one without waiting.
        const size_t end = m_stdoutBuffer.find('\n');
        if (end != std::string::npos)
        {
            line = m_stdoutBuffer.substr(0, end);
            m_stdoutBuffer.erase(0, end + 1);
            return true;
        }
        const int64_t left = deadline - NowMilliseconds();
        pollfd waitFor = {m_stdout, POLLIN, 0};
        if (left <= 0 || poll(&waitFor, 1, static_cast<int>(left)) <= 0)
        {
            return false;
        }
        char buffer[512];
        const ssize_t count = read(m_stdout, buffer, sizeof(buffer));
        // The pipe has ended. Text after the last line feed stays in the buffer and is not
        // returned as a line.
        if (count == 0)
        {
            return false;
        }
        // A negative count, such as an interrupted read, goes round again under the same deadline.
        if (count > 0)
        {
            m_stdoutBuffer.append(buffer, static_cast<size_t>(count));
        }
    }
}

bool CSimulatorProcess::WaitForExit(int timeoutMilliseconds, int& exitCode)
{
    const int64_t deadline = NowMilliseconds() + timeoutMilliseconds;
    for (;;)
    {
        // Emptied in every round, because a child blocked on a full error pipe would never come to
        // its end.
        DrainErrorOutput();
        int status = 0;
        const pid_t done = waitpid(m_pid, &status, WNOHANG);
        if (done == m_pid)
        {
            // Once reaped, the number may belong to another process, so it must not be signalled
            // again.
            m_pid = -1;
            // Fetches what was written between the last drain and the end.
            DrainErrorOutput();
            exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            return true;
        }
        if (done < 0 || NowMilliseconds() >= deadline)
        {
            return false;
        }
        // Sleeps 5 ms between two looks at the child.
        poll(nullptr, 0, 5);
    }
}

bool CSimulatorProcess::Stop(int signal, int timeoutMilliseconds, int& exitCode)
{
    // A pid of -1 would make kill signal every process the user may signal.
    if (m_pid <= 0)
    {
        return false;
    }
    kill(m_pid, signal);
    if (WaitForExit(timeoutMilliseconds, exitCode))
    {
        return true;
    }
    // The time is up, so the child is killed and reaped. The answer is then false and exitCode
    // keeps the caller's value.
    kill(m_pid, SIGKILL);
    int ignored = 0;
    WaitForExit(5000, ignored);
    return false;
}

void CSimulatorProcess::DrainErrorOutput()
{
    char buffer[4096];
    ssize_t count = 0;
    while (m_stderr >= 0 && (count = read(m_stderr, buffer, sizeof(buffer))) > 0)
    {
        m_stderrText.append(buffer, static_cast<size_t>(count));
    }
}

std::string CSimulatorProcess::GetErrorOutput()
{
    DrainErrorOutput();
    return m_stderrText;
}

std::string CSimulatorProcess::GetSocketFolder() const
{
    return m_runtimeFolder + "/zelto-pipes-" + std::to_string(getuid());
}

std::vector<std::string> CSimulatorProcess::ListSocketFolder() const
{
    std::vector<std::string> names;
    // With an error code a missing folder yields an empty iteration instead of an exception.
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(GetSocketFolder(), error))
    {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::string CSimulatorProcess::WriteFile(const std::string& name, const std::string& text) const
{
    const std::string path = m_runtimeFolder + "/" + name;
    std::ofstream file(path, std::ios::binary);
    file << text;
    return path;
}
