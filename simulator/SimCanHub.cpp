/*
 * Relays CAN frames between loopback TCP clients in a single thread. Start opens the capture and
 * the listener; Run then polls all sockets, and Serve cuts each client's byte stream into records
 * that Relay captures and sends on. Clients are removed only at the end of a round in Run, because
 * the poll entries match m_clients by position. Until then Serve reports a bad client by returning
 * false, and Relay shuts down the socket of one that fails to take a frame. Nothing is locked, so
 * another thread may only set the stop flag.
 */
#include "simulator/SimCanHub.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace
{
constexpr int kPollMilliseconds = 100;
constexpr uint8_t kExtendedFlag = 0x01;
constexpr uint8_t kRemoteFlag = 0x02;
// A client that does not take a frame within this time is dropped, so that one stuck client does
// not stop the bus.
constexpr int kSendTimeoutMilliseconds = 1000;

uint32_t ReadBig32(const uint8_t* bytes)
{
    return static_cast<uint32_t>(bytes[0]) << 24 | static_cast<uint32_t>(bytes[1]) << 16 |
           static_cast<uint32_t>(bytes[2]) << 8 | bytes[3];
}

uint64_t NowMicroseconds()
{
    // Wall-clock time, because capture timestamps count from the epoch.
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(
                                     std::chrono::system_clock::now().time_since_epoch())
                                     .count());
}
}

CSimCanHub::~CSimCanHub()
{
    for (const SClient& client : m_clients)
    {
        close(client.fd);
    }
    if (m_listener >= 0)
    {
        close(m_listener);
    }
}

bool CSimCanHub::Start(uint16_t port, const std::string& capturePath, std::string& error)
{
    // Opened first, so that a bad path fails before the port is taken.
    if (!capturePath.empty() && !m_capture.Open(capturePath, error))
    {
        return false;
    }
    m_listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_listener < 0)
    {
        error = std::string("socket: ") + std::strerror(errno);
        return false;
    }
    const int yes = 1;
    // Lets the hub restart on the same port while old connections are still in TIME_WAIT.
    setsockopt(m_listener, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    if (bind(m_listener, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0 ||
        listen(m_listener, 16) != 0 ||
        getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
    {
        error = "cannot listen on 127.0.0.1:" + std::to_string(port) + ": " + std::strerror(errno);
        return false;
    }
    // For port 0 the system picks a port, which getsockname has written into address.
    m_port = ntohs(address.sin_port);
    return true;
}

void CSimCanHub::Run(const std::atomic<bool>& stop)
{
    std::vector<pollfd> polled;
    while (!stop.load())
    {
        // Entry 0 is the listener and entry i is client i - 1; the list is rebuilt every round
        // because clients come and go.
        polled.assign(1, pollfd{m_listener, POLLIN, 0});
        for (const SClient& client : m_clients)
        {
            polled.push_back(pollfd{client.fd, POLLIN, 0});
        }
        // A timeout or an interrupted wait leads back to the stop flag.
        if (poll(polled.data(), polled.size(), kPollMilliseconds) <= 0)
        {
            continue;
        }
        // A client that connected in this round is taken first, so that it gets the frames relayed
        // in it; it is read from the next round on.
        if (polled[0].revents & POLLIN)
        {
            Accept();
        }
        std::vector<int> dropped;
        // Bounded by polled, not by m_clients, which Accept may have lengthened. With two clients
        // and one newcomer, polled has 3 entries and the loop serves clients 0 and 1.
        for (size_t i = 1; i < polled.size(); ++i)
        {
            // Hang-ups and errors go to Serve too, where recv reports them.
            if (polled[i].revents != 0 && !Serve(m_clients[i - 1]))
            {
                dropped.push_back(m_clients[i - 1].fd);
            }
        }
        // Matched by descriptor, because each erase shifts the positions of the clients behind it.
        for (const int fd : dropped)
        {
            for (auto it = m_clients.begin(); it != m_clients.end(); ++it)
            {
                if (it->fd == fd)
                {
                    close(fd);
                    m_clients.erase(it);
                    break;
                }
            }
        }
    }
}

void CSimCanHub::Accept()
{
    const int fd = accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0)
    {
        return;
    }
    const int yes = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof(yes));
    // Splits milliseconds into seconds and microseconds: 1000 gives 1 and 0, while 1500 would give
    // 1 and 500000.
    timeval timeout = {kSendTimeoutMilliseconds / 1000, (kSendTimeoutMilliseconds % 1000) * 1000};
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof(timeout));
    m_clients.push_back(SClient{fd, {}});
}

bool CSimCanHub::Serve(SClient& client)
{
    uint8_t buffer[4096];
    const ssize_t received = recv(client.fd, buffer, sizeof(buffer), MSG_DONTWAIT);
    if (received == 0 || (received < 0 && errno != EAGAIN && errno != EINTR))
    {
        return false;
    }
    if (received > 0)
    {
        client.pending.insert(client.pending.end(), buffer, buffer + received);
    }
    size_t position = 0;
    // Four bytes are enough to enter the loop, so a wrong length is refused before the rest of the
    // record arrives. With 40 bytes pending, two records are relayed, the third's length is
    // checked and its 4 bytes wait for the next read.
    for (; position + 4 <= client.pending.size(); position += kFrameSize)
    {
        const uint8_t* frame = client.pending.data() + position;
        if (ReadBig32(frame) != kRecordLength)
        {
            return false;
        }
        if (position + kFrameSize > client.pending.size())
        {
            break;
        }
        if (frame[9] > kMaxDlc)
        {
            return false;
        }
        // Relay must not add or remove clients, since client refers to an element of m_clients.
        Relay(client, frame);
    }
    client.pending.erase(client.pending.begin(),
                         client.pending.begin() + static_cast<std::ptrdiff_t>(std::min(position, client.pending.size())));
    return true;
}

void CSimCanHub::Relay(const SClient& sender, const uint8_t* frame)
{
    // Written once per frame, before any sending, so a lone client's frames are captured too.
    if (m_capture.IsOpen())
    {
        m_capture.WriteFrame(ReadBig32(frame + 4), (frame[8] & kExtendedFlag) != 0, (frame[8] & kRemoteFlag) != 0,
                             frame[9], frame + 10, NowMicroseconds());
    }
    for (SClient& client : m_clients)
    {
        // The sender gets no echo. A short count is treated as a failure, because a cut record
        // would misalign everything that client reads afterwards.
        if (client.fd != sender.fd &&
            send(client.fd, frame, kFrameSize, MSG_NOSIGNAL) != static_cast<ssize_t>(kFrameSize))
        {
            // Dropped at its next poll: the hub shuts its side so that recv sees the end.
            shutdown(client.fd, SHUT_RDWR);
        }
    }
}
