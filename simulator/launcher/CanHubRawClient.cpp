/*
 * Exchanges 18-byte hub records with the hub over one blocking loopback TCP connection. Outgoing
 * frames are packed on the stack and go out in a single send, while incoming bytes collect in
 * m_pending until a whole record is there. Receive and DropWaiting both take from the front of
 * m_pending in whole records, so it keeps starting at a record boundary as long as the hub sends
 * records of this size. Connect has to come before the other calls.
 */
#include "simulator/launcher/CanHubRawClient.h"

#include <arpa/inet.h>
#include <chrono>
#include <cstring>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace
{
// A 4-byte length, then the 14 bytes it counts: identifier 4, flags 1, dlc 1, data 8.
constexpr size_t kFrameSize = 18;
}

CCanHubRawClient::~CCanHubRawClient()
{
    if (m_fd >= 0)
    {
        close(m_fd);
    }
}

bool CCanHubRawClient::Connect(uint16_t port)
{
    m_fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (m_fd < 0 || connect(m_fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0)
    {
        return false;
    }
    const int yes = 1;
    // Without this TCP may hold a small record back until earlier ones are acknowledged, which
    // would distort measured times.
    setsockopt(m_fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof(yes));
    return true;
}

bool CCanHubRawClient::Send(const SFrame& frame)
{
    // A record on the stack: a benchmark's raw side only moves the bytes.
    uint8_t bytes[kFrameSize] = {0, 0, 0, 14};
    for (int i = 0; i < 4; ++i)
    {
        // Most significant byte first: identifier 0x123 becomes 00 00 01 23.
        bytes[4 + i] = static_cast<uint8_t>(frame.identifier >> (24 - 8 * i));
    }
    bytes[8] = frame.flags;
    bytes[9] = frame.dlc;
    std::memcpy(bytes + 10, frame.data.data(), frame.data.size());
    return SendRecord(bytes, sizeof(bytes));
}

bool CCanHubRawClient::SendBytes(const std::vector<uint8_t>& bytes)
{
    return SendRecord(bytes.data(), bytes.size());
}

bool CCanHubRawClient::SendRecord(const uint8_t* bytes, size_t size)
{
    // MSG_NOSIGNAL turns a closed connection into a failed send instead of a SIGPIPE that would
    // end the process. A partly sent record counts as failed too.
    return m_fd >= 0 && send(m_fd, bytes, size, MSG_NOSIGNAL) == static_cast<ssize_t>(size);
}

// With 40 bytes pending, 40 / 18 * 18 = 36 are dropped and 4 stay.
void CCanHubRawClient::DropWaiting()
{
    uint8_t buffer[512];
    ssize_t got = 0;
    while (m_fd >= 0 && (got = recv(m_fd, buffer, sizeof(buffer), MSG_DONTWAIT)) > 0)
    {
        m_pending.insert(m_pending.end(), buffer, buffer + got);
    }
    // Whole records only: the start of one still on its way stays for the next receive.
    m_pending.erase(m_pending.begin(),
                    m_pending.begin() + static_cast<std::ptrdiff_t>(m_pending.size() / kFrameSize * kFrameSize));
}

bool CCanHubRawClient::Receive(int timeoutMilliseconds, SFrame& frame, std::vector<uint8_t>* bytes)
{
    // Fixed once, so a record that arrives in pieces cannot stretch the wait. A record already
    // pending is returned even with a timeout of 0.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMilliseconds);
    while (m_pending.size() < kFrameSize)
    {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        pollfd polled = {m_fd, POLLIN, 0};
        if (left <= 0 || m_fd < 0 || poll(&polled, 1, static_cast<int>(left)) <= 0)
        {
            return false;
        }
        uint8_t buffer[512];
        const ssize_t got = recv(m_fd, buffer, sizeof(buffer), 0);
        if (got <= 0)
        {
            return false;
        }
        m_pending.insert(m_pending.end(), buffer, buffer + got);
    }
    const uint8_t* record = m_pending.data();
    frame.identifier = static_cast<uint32_t>(record[4]) << 24 | static_cast<uint32_t>(record[5]) << 16 |
                       static_cast<uint32_t>(record[6]) << 8 | record[7];
    frame.flags = record[8];
    frame.dlc = record[9];
    std::memcpy(frame.data.data(), record + 10, 8);
    if (bytes != nullptr)
    {
        // Copied before the erase below, because record points into m_pending.
        bytes->assign(record, record + kFrameSize);
    }
    m_pending.erase(m_pending.begin(), m_pending.begin() + kFrameSize);
    return true;
}

bool CCanHubRawClient::IsClosedByHub(int timeoutMilliseconds)
{
    pollfd polled = {m_fd, POLLIN, 0};
    if (m_fd < 0 || poll(&polled, 1, timeoutMilliseconds) <= 0)
    {
        return false;
    }
    uint8_t byte = 0;
    // MSG_PEEK leaves the byte for the next Receive. Only an orderly close reads as 0, so data
    // still waiting answers false.
    return recv(m_fd, &byte, 1, MSG_PEEK) == 0;
}
