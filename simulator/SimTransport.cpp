/*
 * Carries the simulator's bytes over a pseudo-terminal or a Unix domain socket. Both transports
 * use non-blocking descriptors and share ReadFd and WriteFd, which turn system call results into
 * data, nothing yet, or closed, and bound the time a write may take. A descriptor of -1 means
 * closed, which lets the closing methods run more than once and after a half-finished open. The
 * socket transport accepts its host inside Read, so a host can connect only while Read is being
 * called.
 */
#include "simulator/SimTransport.h"

#include "core/platform/DvxClock.h"
#include "simulator/SimText.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <termios.h>
#include <unistd.h>

namespace
{
constexpr size_t kReadChunk = 4096;
// How long a cut line waits for the bytes written before it to reach the slave, how long for the
// host to take them, and how often it looks.
constexpr int kHangUpArrivalMilliseconds = 200;
constexpr int kHangUpWaitMilliseconds = 1000;
constexpr int kHangUpPollMilliseconds = 5;

// Reads errno, so it has to be called before any clean-up that could change it; the error paths
// below build their message first and close afterwards.
CStdStr SystemError(const char* what)
{
    return CStdStr(std::string(what) + ": " + std::strerror(errno));
}
} // namespace

// ---- CSimTransport ----

CSimTransport::ERead CSimTransport::ReadFd(int fd, std::vector<uint8_t>& bytes)
{
    uint8_t buffer[kReadChunk];
    const ssize_t count = read(fd, buffer, sizeof(buffer));
    if (count > 0)
    {
        bytes.insert(bytes.end(), buffer, buffer + count);
        return ERead::Data;
    }
    // These errors only mean that no bytes are there now. End of file (count 0) and every other
    // error count as closed.
    if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
    {
        return ERead::Nothing;
    }
    return ERead::Closed;
}

bool CSimTransport::WriteFd(int fd, const uint8_t* bytes, size_t count, bool isSocket)
{
    // One deadline covers the whole call, however many pieces the bytes go out in; partial
    // progress does not extend it.
    const uint64_t deadline = CDvxClock::NowMilliseconds() + kWriteTimeoutMilliseconds;
    size_t written = 0;
    while (written < count)
    {
        // MSG_NOSIGNAL makes a vanished peer an error return instead of a SIGPIPE that would end
        // the process. It exists only for sockets, hence the two calls.
        const ssize_t result = isSocket ? send(fd, bytes + written, count - written, MSG_NOSIGNAL)
                                        : write(fd, bytes + written, count - written);
        if (result > 0)
        {
            written += static_cast<size_t>(result);
            continue;
        }
        if (result < 0 && errno == EINTR)
        {
            continue;
        }
        if (result < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
        {
            return false;
        }
        const uint64_t now = CDvxClock::NowMilliseconds();
        if (now >= deadline)
        {
            return false;
        }
        pollfd waitFor = {fd, POLLOUT, 0};
        // The result is not needed: after a wake-up or a timeout the loop tries to write again and
        // then checks the deadline.
        poll(&waitFor, 1, static_cast<int>(deadline - now));
    }
    return true;
}

bool CSimTransport::SetNonBlocking(int fd)
{
    const int flags = fcntl(fd, F_GETFL);
    return flags >= 0 && fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0;
}

void CSimTransport::CloseFd(int& fd)
{
    if (fd >= 0)
    {
        close(fd);
        // Forgetting the number keeps a second call from closing an unrelated descriptor that has
        // since been given the same number.
        fd = -1;
    }
}

// ---- CSimPtyTransport ----

CSimPtyTransport::~CSimPtyTransport()
{
    Close();
}

bool CSimPtyTransport::Open(CStdStr& error)
{
    m_master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    char path[256] = {};
    if (m_master < 0 || grantpt(m_master) != 0 || unlockpt(m_master) != 0 ||
        ptsname_r(m_master, path, sizeof(path)) != 0 || !SetNonBlocking(m_master))
    {
        error = SystemError("cannot create a pseudo-terminal");
        Close();
        return false;
    }
    m_slavePath = CStdStr(path);
    // The slave stays open here for the transport's life. On Linux, reads from the master fail
    // with EIO once no slave is open, which ReadFd would report as closed whenever the host lets
    // go of the terminal. HangUp also needs it to count unread bytes.
    m_slave = open(path, O_RDWR | O_NOCTTY | O_CLOEXEC);
    termios settings = {};
    if (m_slave < 0 || tcgetattr(m_slave, &settings) != 0)
    {
        error = SystemError("cannot open the pseudo-terminal's slave");
        Close();
        return false;
    }
    // The bytes of the protocol pass unchanged: no echo, no line editing, no translation.
    cfmakeraw(&settings);
    if (tcsetattr(m_slave, TCSANOW, &settings) != 0)
    {
        error = SystemError("cannot set the pseudo-terminal to raw mode");
        Close();
        return false;
    }
    return true;
}

CSimTransport::ERead CSimPtyTransport::Read(std::vector<uint8_t>& bytes)
{
    return ReadFd(m_master, bytes);
}

bool CSimPtyTransport::Write(const uint8_t* bytes, size_t count)
{
    return m_master >= 0 && WriteFd(m_master, bytes, count, false);
}

void CSimPtyTransport::HangUp()
{
    // A hang-up discards what the slave has not read yet, so wait until the host has taken it.
    // The bytes reach the slave's input a moment after the write: first wait for them there.
    if (m_slave >= 0)
    {
        pollfd arrival = {m_slave, POLLIN, 0};
        // If the host has already read everything, nothing arrives and this waits its full 200 ms.
        poll(&arrival, 1, kHangUpArrivalMilliseconds);
    }
    const uint64_t deadline = CDvxClock::NowMilliseconds() + kHangUpWaitMilliseconds;
    int unread = 0;
    // TIOCINQ counts the bytes in the slave's input that nobody has read. A host that never reads
    // them holds up the close for 1000 ms at most.
    while (m_slave >= 0 && ioctl(m_slave, TIOCINQ, &unread) == 0 && unread > 0 &&
           CDvxClock::NowMilliseconds() < deadline)
    {
        poll(nullptr, 0, kHangUpPollMilliseconds);
    }
    Close();
}

void CSimPtyTransport::Close()
{
    CloseFd(m_slave);
    CloseFd(m_master);
}

// ---- CSimSocketTransport ----

CSimSocketTransport::~CSimSocketTransport()
{
    HangUp();
}

bool CSimSocketTransport::Listen(const CStdStr& path, CStdStr& error)
{
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    // A path as long as sun_path is refused too, since the zero-filled address must keep a
    // terminating zero after the copy.
    if (path.empty() || path.size() >= sizeof(address.sun_path))
    {
        error = CStdStr("the socket path is empty or too long: " + MakeSimPrintable(path));
        return false;
    }
    std::memcpy(address.sun_path, path.c_str(), path.size());
    const CStdStr lockPath(path + ".lock");
    m_lock = open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (m_lock < 0)
    {
        error = SystemError(("cannot open " + MakeSimPrintable(lockPath)).c_str());
        return false;
    }
    if (flock(m_lock, LOCK_EX | LOCK_NB) != 0)
    {
        error = CStdStr("another simulator serves this pipe: " + MakeSimPrintable(path));
        // Only the descriptor is closed. m_lockPath is still empty, so no later StopListening
        // removes the lock file of the simulator that holds it.
        CloseFd(m_lock);
        return false;
    }
    m_lockPath = lockPath;
    // The name is this simulator's now: a socket file there was left by one that is gone.
    struct stat status = {};
    // lstat does not follow a symbolic link, so a link at this name counts as a file in the way
    // even when it leads to a socket.
    if (lstat(path.c_str(), &status) == 0)
    {
        if (!S_ISSOCK(status.st_mode))
        {
            error = CStdStr("a file that is not a socket is in the way: " + MakeSimPrintable(path));
            StopListening();
            return false;
        }
        // bind fails on a name that exists, so the left-over socket file has to go first.
        unlink(path.c_str());
    }
    m_listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (m_listener < 0)
    {
        error = SystemError("cannot create a socket");
        StopListening();
        return false;
    }
    if (bind(m_listener, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0)
    {
        error = SystemError(("cannot bind " + MakeSimPrintable(path)).c_str());
        StopListening();
        return false;
    }
    // Set only once bind has created the file, so that StopListening unlinks no socket file this
    // object did not make.
    m_path = path;
    if (listen(m_listener, 1) != 0)
    {
        error = SystemError("cannot listen");
        StopListening();
        return false;
    }
    return true;
}

void CSimSocketTransport::StopListening()
{
    CloseFd(m_listener);
    // The socket file goes while the lock is still held, before another simulator could have bound
    // the same name.
    if (!m_path.empty())
    {
        unlink(m_path.c_str());
        m_path.clear();
    }
    if (!m_lockPath.empty())
    {
        unlink(m_lockPath.c_str());
        m_lockPath.clear();
    }
    CloseFd(m_lock);
}

CSimTransport::ERead CSimSocketTransport::Read(std::vector<uint8_t>& bytes)
{
    if (m_connection >= 0)
    {
        const ERead result = ReadFd(m_connection, bytes);
        if (result == ERead::Closed && m_serveInTurn)
        {
            // The host has gone; the device waits for the next one.
            CloseFd(m_connection);
            return ERead::Nothing;
        }
        return result;
    }
    // The listener does not block, so without a waiting host this returns at once with EAGAIN.
    // After HangUp the listener is -1 and the call fails with EBADF, which is reported as closed.
    const int connection = accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (connection < 0)
    {
        return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR || errno == ECONNABORTED ? ERead::Nothing
                                                                                                  : ERead::Closed;
    }
    m_connection = connection;
    if (!m_serveInTurn)
    {
        // Like a named pipe of one instance: nobody else can connect now.
        StopListening();
    }
    // Accepting yields no bytes; what the host has sent is read by the next call.
    return ERead::Nothing;
}

bool CSimSocketTransport::Write(const uint8_t* bytes, size_t count)
{
    return m_connection >= 0 && WriteFd(m_connection, bytes, count, true);
}

// Closes the connection and gives up the name as well, so serving again takes a new Listen.
void CSimSocketTransport::HangUp()
{
    CloseFd(m_connection);
    StopListening();
}
