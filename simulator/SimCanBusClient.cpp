/*
 * Exchanges 18-byte frame records with the CAN hub over one loopback TCP connection. Send packs a
 * frame and blocks until the socket has taken all of it. Receive takes what has arrived without
 * waiting and holds an incomplete tail in m_pending for the next call. Connect must succeed before
 * either is used.
 */
#include "simulator/SimCanBusClient.h"

#include "simulator/SimCanHub.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

namespace
{
constexpr uint32_t kRecordLength = CSimCanHub::kRecordLength;
constexpr size_t kFrameSize = CSimCanHub::kFrameSize;

uint32_t ReadBig32(const uint8_t* bytes)
{
    return static_cast<uint32_t>(bytes[0]) << 24 | static_cast<uint32_t>(bytes[1]) << 16 |
           static_cast<uint32_t>(bytes[2]) << 8 | bytes[3];
}

void WriteBig32(uint32_t value, uint8_t* bytes)
{
    for (int i = 0; i < 4; ++i)
    {
        bytes[i] = static_cast<uint8_t>(value >> (24 - 8 * i));
    }
}
}

CSimCanBusClient::~CSimCanBusClient()
{
    if (m_fd >= 0)
    {
        close(m_fd);
    }
}

bool CSimCanBusClient::Connect(uint16_t port, CStdStr& error)
{
    m_fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // After a failed connect the descriptor stays in m_fd, and the destructor closes it.
    if (m_fd < 0 || connect(m_fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0)
    {
        error.Format("cannot connect to the CAN hub at 127.0.0.1:%u: %s", port, std::strerror(errno));
        return false;
    }
    const int yes = 1;
    // Without this, TCP may hold back a small record until earlier ones are acknowledged.
    setsockopt(m_fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof(yes));
    return true;
}

bool CSimCanBusClient::Send(const SSimCanFrame& frame)
{
    uint8_t bytes[kFrameSize] = {};
    WriteBig32(kRecordLength, bytes);
    WriteBig32(frame.identifier, bytes + 4);
    bytes[8] = frame.flags;
    bytes[9] = frame.dlc;
    std::memcpy(bytes + 10, frame.data.data(), frame.data.size());
    size_t sent = 0;
    // One send may take only part of the record, and a missing rest would shift every later
    // record. MSG_NOSIGNAL turns a closed connection into an error instead of a SIGPIPE.
    while (sent < kFrameSize)
    {
        const ssize_t written = send(m_fd, bytes + sent, kFrameSize - sent, MSG_NOSIGNAL);
        if (written < 0 && errno == EINTR)
        {
            continue;
        }
        if (written <= 0)
        {
            return false;
        }
        sent += static_cast<size_t>(written);
    }
    return true;
}

bool CSimCanBusClient::Receive(std::vector<SSimCanFrame>& frames)
{
    uint8_t buffer[4096];
    const ssize_t received = recv(m_fd, buffer, sizeof(buffer), MSG_DONTWAIT);
    // Zero means the hub closed the connection; EAGAIN and EINTR only mean that nothing was read
    // this time.
    if (received == 0 || (received < 0 && errno != EAGAIN && errno != EINTR))
    {
        return false;
    }
    if (received > 0)
    {
        m_pending.insert(m_pending.end(), buffer, buffer + received);
    }
    size_t position = 0;
    for (; position + kFrameSize <= m_pending.size(); position += kFrameSize)
    {
        const uint8_t* record = m_pending.data() + position;
        if (ReadBig32(record) != kRecordLength || record[9] > CSimCanHub::kMaxDlc)
        {
            // Once a length is wrong the record boundaries are lost, so the caller has to give up
            // the connection. Frames cut before this one are already in the output.
            return false;
        }
        SSimCanFrame frame;
        frame.identifier = ReadBig32(record + 4);
        frame.flags = record[8];
        frame.dlc = record[9];
        std::memcpy(frame.data.data(), record + 10, frame.data.size());
        frames.push_back(frame);
    }
    // Checks the tail's length early: of 40 bytes, two records use 36, and the remaining 4 already
    // show whether the third is valid.
    if (position + 4 <= m_pending.size() && ReadBig32(m_pending.data() + position) != kRecordLength)
    {
        return false;
    }
    m_pending.erase(m_pending.begin(), m_pending.begin() + static_cast<std::ptrdiff_t>(position));
    return true;
}
