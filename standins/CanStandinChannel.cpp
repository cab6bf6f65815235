/*
 * Moves CAN frames between callers and the hub as 18-byte records over TCP. Received bytes pass
 * from the socket through QueueRecords into a fixed ring, from which TakeFirst hands them out;
 * m_pending keeps the start of an unfinished record between reads. The socket is read only inside
 * Receive and Poll, as there is no thread of its own, and the class takes no lock. A failed send,
 * a closed socket or a malformed record leads to Disconnect, after which Connect can be called
 * again.
 */
#include "standins/CanStandinChannel.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace
{
constexpr const char* kHubVariable = "ZELTO_CAN_HUB";
constexpr uint32_t kRecordLength = 14;
// The length field does not count itself, so a whole record is 4 + 14 = 18 bytes.
constexpr size_t kFrameSize = 4 + kRecordLength;
constexpr uint8_t kExtendedFlag = 0x01;
constexpr uint8_t kRemoteFlag = 0x02;

// Most significant byte first: 14 becomes 00 00 00 0E.
void PutBig32(uint8_t* bytes, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
    {
        bytes[i] = static_cast<uint8_t>(value >> (24 - 8 * i));
    }
}

uint32_t ReadBig32(const uint8_t* bytes)
{
    // Widened before the shift, since a byte of 0x80 or more shifted by 24 would not fit a signed
    // int.
    return static_cast<uint32_t>(bytes[0]) << 24 | static_cast<uint32_t>(bytes[1]) << 16 |
           static_cast<uint32_t>(bytes[2]) << 8 | bytes[3];
}
}

CCanStandinChannel::~CCanStandinChannel()
{
    Disconnect();
}

bool CCanStandinChannel::Connect()
{
    Disconnect();
    const char* portText = std::getenv(kHubVariable);
    if (portText == nullptr)
    {
        return false;
    }
    char* end = nullptr;
    const unsigned long port = std::strtoul(portText, &end, 10);
    // The whole text must be a port number. Without the upper limit 70000 would be cut to 4464 by
    // the cast to 16 bits.
    if (*portText == '\0' || *end != '\0' || port == 0 || port > 65535)
    {
        return false;
    }
    m_fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (m_fd < 0 || connect(m_fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0)
    {
        Disconnect();
        return false;
    }
    const int yes = 1;
    setsockopt(m_fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof(yes));
    // A hub that stops reading fills the socket's buffers; the send then gives up after about a
    // second instead of blocking for good.
    timeval timeout = {1, 0};
    setsockopt(m_fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof(timeout));
    return true;
}

// The half record goes, since its rest would never come over a new connection. Frames already
// queued stay and can still be received.
void CCanStandinChannel::Disconnect()
{
    if (m_fd >= 0)
    {
        close(m_fd);
        m_fd = -1;
    }
    m_pending.clear();
}

bool CCanStandinChannel::Send(const SCanStandinFrame& frame)
{
    // A dlc above 8 would run past the frame's data in the copy below.
    if (m_fd < 0 || frame.dlc > 8)
    {
        return false;
    }
    uint8_t bytes[kFrameSize] = {};
    PutBig32(bytes, kRecordLength);
    PutBig32(bytes + 4, frame.identifier);
    bytes[8] = static_cast<uint8_t>((frame.extended ? kExtendedFlag : 0) | (frame.remote ? kRemoteFlag : 0));
    bytes[9] = frame.dlc;
    // A remote frame keeps its dlc but carries zeros as data.
    if (!frame.remote)
    {
        std::memcpy(bytes + 10, frame.data, frame.dlc);
    }
    // After a partial send the next record would start in the middle of this one for the hub, so
    // the connection is given up.
    if (send(m_fd, bytes, kFrameSize, MSG_NOSIGNAL) != static_cast<ssize_t>(kFrameSize))
    {
        Disconnect();
        return false;
    }
    return true;
}

bool CCanStandinChannel::Receive(uint32_t timeoutMilliseconds, SCanStandinFrame& frame)
{
    // A queued frame is returned without touching the socket.
    if (TakeFirst(&frame))
    {
        return true;
    }
    if (timeoutMilliseconds == 0)
    {
        // One look at the socket, without the clock.
        ReadWaiting(0);
        return TakeFirst(&frame);
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMilliseconds);
    long long left = timeoutMilliseconds;
    for (;;)
    {
        // Capped because a larger value could turn negative as an int, and poll waits without
        // limit on a negative timeout. The loop covers the rest of a longer wait.
        ReadWaiting(static_cast<int>(std::min<long long>(left, std::numeric_limits<int>::max())));
        if (TakeFirst(&frame))
        {
            return true;
        }
        left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        // The read may have ended the connection; without this check the loop would spin until the
        // deadline.
        if (left <= 0 || m_fd < 0)
        {
            return false;
        }
    }
}

size_t CCanStandinChannel::Poll()
{
    ReadWaiting(0);
    return m_queued;
}

bool CCanStandinChannel::DropOne()
{
    return TakeFirst(nullptr);
}

bool CCanStandinChannel::TakeFirst(SCanStandinFrame* frame)
{
    if (m_queued == 0)
    {
        return false;
    }
    if (frame != nullptr)
    {
        *frame = m_queue[m_first];
    }
    // The place after 4095 is 0 again.
    m_first = (m_first + 1) % kMaxQueued;
    --m_queued;
    return true;
}

void CCanStandinChannel::ReadWaiting(int timeoutMilliseconds)
{
    if (m_fd < 0)
    {
        return;
    }
    pollfd polled = {m_fd, POLLIN, 0};
    if (poll(&polled, 1, timeoutMilliseconds) <= 0)
    {
        return;
    }
    for (;;)
    {
        uint8_t buffer[4096];
        const ssize_t received = recv(m_fd, buffer, sizeof(buffer), MSG_DONTWAIT);
        // Zero means the hub closed the connection. EAGAIN and EINTR only mean there is nothing to
        // take now.
        if (received == 0 || (received < 0 && errno != EAGAIN && errno != EINTR))
        {
            Disconnect();
            return;
        }
        if (received < 0)
        {
            return;
        }
        // Whole records are taken from where they were read; only the start of one still on its
        // way is kept for the next read.
        const uint8_t* bytes = buffer;
        size_t count = static_cast<size_t>(received);
        // A record was cut by the last read, so the new bytes are joined to its start and parsed
        // from there.
        if (!m_pending.empty())
        {
            m_pending.insert(m_pending.end(), buffer, buffer + received);
            bytes = m_pending.data();
            count = m_pending.size();
        }
        const size_t used = QueueRecords(bytes, count);
        // QueueRecords may have disconnected, which clears m_pending and leaves bytes pointing at
        // dropped contents.
        if (m_fd < 0)
        {
            return;
        }
        if (bytes == buffer)
        {
            if (used < count)
            {
                // Of 40 bytes read, 36 are two whole records and the last 4 are kept.
                m_pending.assign(buffer + used, buffer + count);
            }
        }
        else
        {
            m_pending.erase(m_pending.begin(), m_pending.begin() + static_cast<std::ptrdiff_t>(used));
        }
        // A short read took all that waited: no second call only to hear that nothing is left.
        if (static_cast<size_t>(received) < sizeof(buffer))
        {
            return;
        }
    }
}

size_t CCanStandinChannel::QueueRecords(const uint8_t* bytes, size_t count)
{
    size_t position = 0;
    for (; position + kFrameSize <= count; position += kFrameSize)
    {
        const uint8_t* record = bytes + position;
        // Nothing in the stream marks where a record begins, so after a wrong length there is no
        // way to find the next one.
        if (ReadBig32(record) != kRecordLength || record[9] > 8)
        {
            Disconnect();
            return position;
        }
        // When the ring is full the newest frame is dropped, yet its record still counts as used,
        // so the stream stays in step.
        if (m_queued < kMaxQueued)
        {
            // The first free place: with m_first 4090 and 10 queued it is 4100 % 4096 = 4.
            SCanStandinFrame& frame = m_queue[(m_first + m_queued) % kMaxQueued];
            frame.identifier = ReadBig32(record + 4);
            frame.extended = (record[8] & kExtendedFlag) != 0;
            frame.remote = (record[8] & kRemoteFlag) != 0;
            frame.dlc = record[9];
            std::memcpy(frame.data, record + 10, 8);
            ++m_queued;
        }
    }
    return position;
}
