/*
 * Carries frames as UDP datagrams over one network adapter. OpenAdapter looks the adapter up,
 * closes what was open and binds a receive and a send socket to its address; SendFrame and
 * ReceiveFrame then use those two descriptors together with the stored address and mask. Each
 * transfer clears the last socket error first and derives its result from it at the end. A failed
 * send closes both sockets but keeps the address, so later transfers fail until OpenAdapter
 * succeeds again. The lock covers the changes of the descriptors, not the transfers.
 */
#include "drivers/handles/DvxSocketHndl.h"

#include <algorithm>
#include <cerrno>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

CDvxSocketHndl::~CDvxSocketHndl()
{
    CloseSockets();
}

bool CDvxSocketHndl::OpenAdapter(const CStdStr& adapterName)
{
    std::vector<SNetworkAdapter> adapters;
    return ListNetworkAdapters(adapters) && OpenAdapter(adapterName, adapters);
}

bool CDvxSocketHndl::OpenAdapter(const CStdStr& adapterName, const std::vector<SNetworkAdapter>& adapters)
{
    const auto found = std::find_if(adapters.begin(), adapters.end(),
                                    [&adapterName](const SNetworkAdapter& adapter) { return adapter.name == adapterName; });
    // An unknown name or an adapter without an address ends here, before anything is closed:
    // sockets of an earlier open stay in use.
    if (found == adapters.end() || found->address == 0)
    {
        return false;
    }
    // Must come before the binds below: on a reopen of the same adapter, the old receive socket
    // would still hold the fixed port and the new bind would fail.
    CloseSockets();
    m_hardwareAddress = found->hardwareAddress;
    m_address = found->address;
    m_mask = found->mask;
    m_lastSocketError = 0;
    // The receive port first: the send socket's port, which the system picks, may otherwise be it.
    const int receiveSocket = CreateBoundSocket(m_address, htons(kPort));
    const int sendSocket = receiveSocket >= 0 ? CreateBoundSocket(m_address, 0) : -1;
    if (sendSocket < 0)
    {
        if (receiveSocket >= 0)
        {
            close(receiveSocket);
        }
        m_address = 0;
        m_mask = 0;
        return false;
    }
    // Both descriptors are stored together, only after both binds succeeded, so a failed open
    // leaves them at -1.
    std::lock_guard<std::mutex> lock(m_socketLock);
    m_sendSocket = sendSocket;
    m_receiveSocket = receiveSocket;
    return true;
}

int CDvxSocketHndl::CreateBoundSocket(uint32_t address, uint16_t port)
{
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
    {
        m_lastSocketError = errno;
        return -1;
    }
    sockaddr_in local = {};
    local.sin_family = AF_INET;
    local.sin_port = port;
    local.sin_addr.s_addr = address;
    const int on = 1;
    // Without SO_BROADCAST the system refuses a send to a broadcast address with EACCES, and
    // SendFrame sends to nothing else.
    if (bind(fd, reinterpret_cast<const sockaddr*>(&local), sizeof(local)) != 0 ||
        setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &on, sizeof(on)) != 0)
    {
        // Saved before close, which may overwrite errno.
        m_lastSocketError = errno;
        close(fd);
        return -1;
    }
    return fd;
}

bool CDvxSocketHndl::CloseAdapter()
{
    if (m_sendSocket < 0 && m_receiveSocket < 0)
    {
        return false;
    }
    CloseSockets();
    m_lastSocketError = 0;
    return true;
}

void CDvxSocketHndl::CloseSockets()
{
    std::lock_guard<std::mutex> lock(m_socketLock);
    if (m_sendSocket >= 0)
    {
        close(m_sendSocket);
        m_sendSocket = -1;
    }
    if (m_receiveSocket >= 0)
    {
        // On Linux, closing a descriptor does not wake a thread that is already polling it; the
        // shutdown ends such a wait in ReceiveFrame.
        shutdown(m_receiveSocket, SHUT_RDWR);
        close(m_receiveSocket);
        m_receiveSocket = -1;
    }
}

bool CDvxSocketHndl::SendFrame(const uint8_t* data, uint32_t length, uint32_t* sent)
{
    m_lastSocketError = 0;
    if (m_address == 0 || m_sendSocket < 0)
    {
        m_lastSocketError = kNoAdapter;
        return false;
    }
    // The limit itself is refused: 1485 bytes is the longest frame that goes out.
    if (length >= kMaxFrameLength)
    {
        m_lastSocketError = kFrameTooLong;
        return false;
    }
    sockaddr_in destination = {};
    destination.sin_family = AF_INET;
    destination.sin_port = htons(kPort);
    destination.sin_addr.s_addr = GetDestination();
    const ssize_t moved = sendto(m_sendSocket, data, length, MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(&destination),
                                 sizeof(destination));
    uint32_t count = 0;
    if (moved < 0)
    {
        m_lastSocketError = errno;
        // The adapter must be opened again before the next frame.
        CloseSockets();
    }
    else
    {
        count = static_cast<uint32_t>(moved);
    }
    if (sent != nullptr)
    {
        *sent = count;
    }
    return m_lastSocketError == 0;
}

bool CDvxSocketHndl::ReceiveFrame(uint8_t* buffer, uint32_t size, uint32_t* received, uint32_t waitMilliseconds)
{
    m_lastSocketError = 0;
    if (m_receiveSocket < 0 || buffer == nullptr)
    {
        return false;
    }
    if (waitMilliseconds != 0)
    {
        // A signal cuts the wait short; the caller polls again with the time it has left.
        pollfd readable = {m_receiveSocket, POLLIN, 0};
        // A negative time-out makes poll wait forever, so the value is capped before the cast:
        // 3000000000 would otherwise turn into -1294967296. The result of poll is not needed,
        // since the receive below finds out whether a datagram is there.
        poll(&readable, 1, static_cast<int>(std::min<uint32_t>(waitMilliseconds, INT32_MAX)));
    }
    uint32_t count = 0;
    // A flood of foreign datagrams cannot hold the caller: a bounded number is dropped per call.
    for (uint32_t dropped = 0; dropped <= kMaxDroppedPerReceive; ++dropped)
    {
        sockaddr_in source = {};
        socklen_t sourceLength = sizeof(source);
        // Never waits; MSG_TRUNC answers the datagram's whole length even when it is longer.
        const ssize_t length = recvfrom(m_receiveSocket, buffer, size, MSG_DONTWAIT | MSG_TRUNC,
                                        reinterpret_cast<sockaddr*>(&source), &sourceLength);
        if (length < 0)
        {
            // An interrupted call uses up one round of the loop as well, so the loop stays
            // bounded.
            if (errno == EINTR)
            {
                continue;
            }
            // An empty queue is no error: the count stays 0 and the call returns true.
            if (errno != EAGAIN && errno != EWOULDBLOCK)
            {
                m_lastSocketError = errno;
            }
            break;
        }
        // The buffer already holds the foreign datagram at this point, so its content means
        // something only when the count is not 0.
        if (source.sin_family != AF_INET || !IsInSubnet(source.sin_addr.s_addr, m_address, m_mask))
        {
            continue;
        }
        // With a size of 1000, a datagram of 1200 bytes yields a length of 1200 although only 1000
        // bytes were stored. It has left the queue, so the next call gets the one after it.
        if (static_cast<size_t>(length) > size)
        {
            m_lastSocketError = EMSGSIZE;
            break;
        }
        count = static_cast<uint32_t>(length);
        break;
    }
    if (received != nullptr)
    {
        *received = count;
    }
    return m_lastSocketError == 0;
}
