/*
 * Serves one host at a time over a local message socket and logs the reports that pass. Listen
 * prepares the socket, then the caller polls GetPollFd and calls Receive, which either accepts a
 * host and sends it the descriptor or reads one report. m_connection decides between the two: when
 * it falls back to -1 the listener is polled again. Both descriptors are non-blocking, so only
 * sending waits, and for a limited time.
 */
#include "simulator/SimHidSocket.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

namespace
{
constexpr int kSendTimeoutMilliseconds = 1000;
constexpr size_t kMaxReport = 4096;

uint64_t RealtimeMicroseconds()
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return static_cast<uint64_t>(now.tv_sec) * 1000000u + static_cast<uint64_t>(now.tv_nsec) / 1000u;
}

// The low two bits of the item's first byte give its data size, and the low byte goes first: 64
// becomes 95 40, 512 becomes 96 00 02.
void AddCount(std::vector<uint8_t>& descriptor, int count)
{
    // Report Count, with one data byte or two.
    const bool wide = count > 0xFF;
    descriptor.push_back(wide ? 0x96 : 0x95);
    descriptor.push_back(static_cast<uint8_t>(count & 0xFF));
    if (wide)
    {
        descriptor.push_back(static_cast<uint8_t>((count >> 8) & 0xFF));
    }
}
} // namespace

std::vector<uint8_t> MakeSimHidReportDescriptor(int inputBytes, int outputBytes)
{
    // Usage Page (vendor 0xFF00), Usage 1, Collection (Application), Logical 0..255, Report Size 8.
    std::vector<uint8_t> descriptor = {0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01, 0x15, 0x00, 0x26, 0xFF, 0x00, 0x75, 0x08};
    AddCount(descriptor, inputBytes);
    // Usage 1, Input (Data, Variable, Absolute).
    descriptor.insert(descriptor.end(), {0x09, 0x01, 0x81, 0x02});
    // An outputBytes of 0 still writes an output item, with a count of 0.
    if (outputBytes >= 0)
    {
        AddCount(descriptor, outputBytes);
        // Usage 1, Output (Data, Variable, Absolute).
        descriptor.insert(descriptor.end(), {0x09, 0x01, 0x91, 0x02});
    }
    // End Collection.
    descriptor.push_back(0xC0);
    return descriptor;
}

CSimHidSocket::~CSimHidSocket()
{
    if (m_connection >= 0)
    {
        close(m_connection);
    }
    if (m_listener >= 0)
    {
        close(m_listener);
        unlink(m_path.c_str());
    }
    if (m_log != nullptr)
    {
        fclose(m_log);
    }
}

bool CSimHidSocket::Listen(const CStdStr& path, std::vector<uint8_t> reportDescriptor, CStdStr& error)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // A path of exactly the array's size is refused too, which leaves room for the terminating
    // zero that the cleared address supplies.
    if (path.empty() || path.size() >= sizeof(address.sun_path))
    {
        error = "the HID socket path does not fit a socket address";
        return false;
    }
    struct stat status{};
    // bind fails when a file already exists at the path, so an old socket has to go first. lstat
    // looks at a symbolic link itself, so a link is refused even when it points to a socket.
    if (lstat(path.c_str(), &status) == 0)
    {
        if (!S_ISSOCK(status.st_mode) || unlink(path.c_str()) != 0)
        {
            error = "a file that is not a socket stands at the HID socket path";
            return false;
        }
    }
    std::memcpy(address.sun_path, path.c_str(), path.size());
    m_listener = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (m_listener < 0 || bind(m_listener, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0 ||
        listen(m_listener, 4) != 0)
    {
        error = CStdStr("cannot listen at the HID socket path: ") + std::strerror(errno);
        return false;
    }
    m_path = path;
    m_descriptor = std::move(reportDescriptor);
    return true;
}

bool CSimHidSocket::OpenLog(const CStdStr& path, CStdStr& error)
{
    m_log = fopen(path.c_str(), "w");
    if (m_log == nullptr)
    {
        error = CStdStr("cannot write the report log: ") + std::strerror(errno);
        return false;
    }
    return true;
}

bool CSimHidSocket::Receive(std::vector<uint8_t>& report)
{
    if (m_connection < 0)
    {
        m_connection = accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (m_connection >= 0)
        {
            const int on = 1;
            // Switched on before the descriptor goes out, so that the kernel already stamps what
            // the host sends in reply.
            setsockopt(m_connection, SOL_SOCKET, SO_TIMESTAMP, &on, sizeof(on));
            // A host that does not get the descriptor is dropped, and the next call accepts
            // another.
            if (!SendMessage(m_descriptor, "descriptor"))
            {
                close(m_connection);
                m_connection = -1;
            }
        }
        return false;
    }
    // Room for the largest message; a longer one is cut to this size by the kernel. The buffer
    // keeps this size when the call returns false, so its content counts only after true.
    report.resize(kMaxReport);
    iovec part = {report.data(), report.size()};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(timeval))];
    msghdr message{};
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof(control);
    const ssize_t received = recvmsg(m_connection, &message, MSG_DONTWAIT);
    // No message yet is not a lost host, so this test must come before the one that closes the
    // connection.
    if (received < 0 && (errno == EAGAIN || errno == EINTR))
    {
        return false;
    }
    if (received <= 0)
    {
        // The host has gone; the device waits for the next one.
        close(m_connection);
        m_connection = -1;
        return false;
    }
    report.resize(static_cast<size_t>(received));
    // Stands in when the message carries no kernel timestamp.
    uint64_t time = RealtimeMicroseconds();
    for (cmsghdr* header = CMSG_FIRSTHDR(&message); header != nullptr; header = CMSG_NXTHDR(&message, header))
    {
        if (header->cmsg_level == SOL_SOCKET && header->cmsg_type == SCM_TIMESTAMP)
        {
            timeval sent{};
            // Copied because the control data need not be aligned for a timeval.
            std::memcpy(&sent, CMSG_DATA(header), sizeof(sent));
            time = static_cast<uint64_t>(sent.tv_sec) * 1000000u + static_cast<uint64_t>(sent.tv_usec);
        }
    }
    Log("out", time, report.data(), report.size());
    return true;
}

bool CSimHidSocket::Send(const std::vector<uint8_t>& report)
{
    return SendMessage(report, "in");
}

bool CSimHidSocket::SendMessage(const std::vector<uint8_t>& report, const char* direction)
{
    if (m_connection < 0)
    {
        return false;
    }
    // Counts rounds of up to 10 ms and does not measure time: the last try is made at a count of
    // 1000, the 101st. A poll that returns early still counts as 10.
    for (int waited = 0;; waited += 10)
    {
        // MSG_NOSIGNAL turns a vanished host into an error return; otherwise SIGPIPE could end the
        // process.
        if (send(m_connection, report.data(), report.size(), MSG_NOSIGNAL | MSG_DONTWAIT) >= 0)
        {
            Log(direction, RealtimeMicroseconds(), report.data(), report.size());
            return true;
        }
        if ((errno != EAGAIN && errno != EINTR) || waited >= kSendTimeoutMilliseconds)
        {
            return false;
        }
        pollfd room = {m_connection, POLLOUT, 0};
        poll(&room, 1, 10);
    }
}

void CSimHidSocket::Log(const char* direction, uint64_t microseconds, const uint8_t* bytes, size_t count)
{
    if (m_log == nullptr)
    {
        return;
    }
    std::fprintf(m_log, "%s %llu", direction, static_cast<unsigned long long>(microseconds));
    for (size_t i = 0; i < count; ++i)
    {
        std::fprintf(m_log, " %02X", bytes[i]);
    }
    std::fprintf(m_log, "\n");
    // Flushed line by line, so the log can be followed while the simulator runs.
    std::fflush(m_log);
}
