/*
 * Runs a simulator as a child process and exchanges bytes with it over a Unix-domain stream
 * socket. OpenPipe stores the names, spawns the process and retries the connection until it
 * succeeds, the process exits or the time runs out; a failure undoes these steps. m_socket tells
 * whether a pipe is connected and m_process whether a child is still to be reaped, both with -1
 * for none. WriteBytes and ReadBytes make non-blocking calls and wait in poll for the rest of
 * their time-out.
 */
#include "drivers/handles/DvxNamedPipeHndl.h"

#include "core/platform/DvxClock.h"
#include "drivers/handles/NamedPipePath.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace
{
constexpr const char* kPipePrefix = "\\\\.\\pipe\\";
// The pause between two connection attempts and between two looks at an ending simulator.
constexpr uint32_t kRetryPause = 20;
constexpr uint32_t kReapPause = 5;

// The socket's folder must be the user's own real folder: in a shared /tmp another user could
// have made it.
bool IsOwnFolder(const CStdStr& socketPath)
{
    const std::string folder = socketPath.substr(0, socketPath.rfind('/'));
    struct stat status = {};
    // lstat does not follow a symbolic link, so a link to a folder is refused too. Mode 0755
    // passes, 0775 does not. A folder that does not exist yet also gives false, and
    // ConnectWhenReady then tries again.
    return lstat(folder.c_str(), &status) == 0 && S_ISDIR(status.st_mode) && status.st_uid == getuid() &&
           (status.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// Takes the descriptor by reference: the -1 makes a second call harmless and, for m_socket, turns
// IsConnected false.
void CloseSocket(int& fd)
{
    if (fd >= 0)
    {
        close(fd);
        fd = -1;
    }
}
}

CDvxNamedPipeHndl::~CDvxNamedPipeHndl()
{
    ClosePipe();
}

bool CDvxNamedPipeHndl::OpenPipe(const CStdStr& pipeName, const CStdStr& configurationFile,
                                 const CStdStr& simulatorPath)
{
    // A second open would start another simulator and orphan the running one.
    if (IsConnected())
    {
        return false;
    }
    SetLastError(kPortNotOpen);
    const CStdStr pipePath = kPipePrefix + pipeName;
    CStdStr socketPath;
    if (pipeName.empty() || configurationFile.empty() || simulatorPath.empty() ||
        !GetNamedPipeSocketPath(pipePath, &socketPath))
    {
        return false;
    }
    // These must be set before the two calls below: StartSimulator builds its arguments from them
    // and ConnectWhenReady takes the socket address from m_socketPath.
    m_pipePath = pipePath;
    m_socketPath = socketPath;
    m_configurationFile = configurationFile;
    if (!StartSimulator(simulatorPath) || !ConnectWhenReady())
    {
        // Does nothing when the spawn failed or ConnectWhenReady has already reaped the process,
        // as m_process is then -1.
        TerminateSimulator();
        m_pipePath.clear();
        m_socketPath.clear();
        m_configurationFile.clear();
        return false;
    }
    SetLastError(kNoError);
    return true;
}

bool CDvxNamedPipeHndl::StartSimulator(const CStdStr& simulatorPath)
{
    const size_t slash = simulatorPath.rfind('/');
    const std::string programName = slash == std::string::npos ? std::string(simulatorPath) : simulatorPath.substr(slash + 1);
    // No shell strips the quotes round the configuration file, so the simulator receives them as
    // part of the argument.
    std::vector<std::string> arguments = {programName, "-pn:" + m_pipePath, "-cf:\"" + m_configurationFile + "\""};
    std::vector<char*> argv;
    for (std::string& argument : arguments)
    {
        // argv points into the strings of arguments, which must stay unchanged until posix_spawn
        // has returned.
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
    // The simulator reads nothing from the host's input; signals start as they are by default.
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    // A child inherits blocked and ignored signals. Clearing the mask and restoring the defaults
    // lets the SIGTERM of TerminateSimulator reach it whatever the host has set.
    sigset_t none;
    sigemptyset(&none);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGTERM);
    sigaddset(&defaults, SIGINT);
    sigaddset(&defaults, SIGHUP);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    pid_t process = -1;
    const int result = posix_spawn(&process, simulatorPath.c_str(), &actions, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (result != 0)
    {
        return false;
    }
    m_process = process;
    return true;
}

bool CDvxNamedPipeHndl::ConnectWhenReady()
{
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    // The copy leaves out the terminating NUL; the zeroed structure supplies it, provided the path
    // is shorter than sun_path.
    std::memcpy(address.sun_path, m_socketPath.c_str(), m_socketPath.size());
    const uint32_t start = CDvxClock::GetTickCount();
    while (true)
    {
        int status = 0;
        // A match has reaped the child, so its id may be reused and must not be signalled later.
        if (waitpid(m_process, &status, WNOHANG) == m_process)
        {
            // The simulator ended (a bad configuration, its socket in the way): nothing to wait for.
            m_process = -1;
            return false;
        }
        if (IsOwnFolder(m_socketPath))
        {
            // Each attempt takes a new socket, since the state of one whose connect failed is
            // unspecified.
            int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            if (fd >= 0 && connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0)
            {
                m_socket = fd;
                return true;
            }
            CloseSocket(fd);
        }
        if (CDvxClock::TicksSince(start) >= kReadyTimeout)
        {
            return false;
        }
        CDvxClock::Sleep(kRetryPause);
    }
}

bool CDvxNamedPipeHndl::ClosePipe()
{
    if (!IsConnected())
    {
        return false;
    }
    // Hanging up comes before SIGTERM, so the simulator can see the end of the stream first.
    CloseSocket(m_socket);
    m_pipePath.clear();
    m_socketPath.clear();
    m_configurationFile.clear();
    TerminateSimulator();
    return true;
}

void CDvxNamedPipeHndl::TerminateSimulator()
{
    // kill with 0 or a negative id would signal a process group or every process it may reach.
    if (m_process <= 0)
    {
        return;
    }
    kill(m_process, SIGTERM);
    const uint32_t start = CDvxClock::GetTickCount();
    int status = 0;
    while (waitpid(m_process, &status, WNOHANG) == 0)
    {
        if (CDvxClock::TicksSince(start) >= kTerminateTimeout)
        {
            kill(m_process, SIGKILL);
            // SIGKILL cannot be caught: the wait ends.
            while (waitpid(m_process, &status, 0) < 0 && errno == EINTR)
            {
            }
            break;
        }
        CDvxClock::Sleep(kReapPause);
    }
    m_process = -1;
}

bool CDvxNamedPipeHndl::WriteBytes(const uint8_t* bytes, uint32_t count, uint32_t* written, uint32_t timeout)
{
    uint32_t sent = 0;
    bool result = IsConnected() && bytes != nullptr && count > 0;
    const uint32_t start = CDvxClock::GetTickCount();
    while (result && sent < count)
    {
        // MSG_NOSIGNAL turns a broken pipe into an error instead of a SIGPIPE that could end the
        // host.
        const ssize_t moved = send(m_socket, bytes + sent, count - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (moved > 0)
        {
            sent += static_cast<uint32_t>(moved);
            continue;
        }
        const uint32_t elapsed = CDvxClock::TicksSince(start);
        pollfd room = {m_socket, POLLOUT, 0};
        // elapsed < timeout is tested before the subtraction, which therefore cannot wrap: 30 ms
        // into a time-out of 100, poll waits at most 70. With a time-out of 0, what fits at once
        // is still sent.
        result = moved < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) && elapsed < timeout &&
                 poll(&room, 1, static_cast<int>(timeout - elapsed)) > 0;
    }
    if (written != nullptr)
    {
        *written = sent;
    }
    return result;
}

bool CDvxNamedPipeHndl::ReadBytes(uint8_t* buffer, uint32_t count, uint32_t* read, uint32_t timeout)
{
    uint32_t received = 0;
    bool result = false;
    if (IsConnected() && buffer != nullptr && count > 0)
    {
        const uint32_t start = CDvxClock::GetTickCount();
        while (true)
        {
            // One successful recv ends the call: with a count of 100 and 12 bytes waiting, 12 are
            // returned.
            const ssize_t moved = recv(m_socket, buffer, count, MSG_DONTWAIT);
            if (moved > 0)
            {
                received = static_cast<uint32_t>(moved);
                result = true;
                break;
            }
            const uint32_t elapsed = CDvxClock::TicksSince(start);
            // 0: the simulator hung up.
            if (moved == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) || elapsed >= timeout)
            {
                break;
            }
            pollfd arrival = {m_socket, POLLIN, 0};
            // Only an expired wait ends here; after anything else recv is called again and tells
            // data from a hang-up or an error.
            if (poll(&arrival, 1, static_cast<int>(timeout - elapsed)) == 0)
            {
                break;
            }
        }
    }
    if (read != nullptr)
    {
        *read = received;
    }
    return result;
}
