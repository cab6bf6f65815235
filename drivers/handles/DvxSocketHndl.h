// CDvxSocketHndl: the UDP driver handle of the socket route for EtherCAT frames. It finds a
// network adapter by name (NetworkAdapters.h), binds a send socket (any port, SO_BROADCAST) and a
// receive socket (port 34980) to the adapter's IPv4 address, sends each frame as a directed
// broadcast to port 34980 of the adapter's subnet, and takes received datagrams without ever
// waiting. Only datagrams from the adapter's own subnet are taken; others are dropped unread.
// Before an open succeeds every operation answers false and touches no socket.
#pragma once

#include "drivers/handles/DvxErrorHndl.h"
#include "drivers/handles/NetworkAdapters.h"

#include <array>
#include <cstdint>
#include <mutex>
#include <vector>

class CDvxSocketHndl : public CDvxErrorHndl
{
public:
    static constexpr uint16_t kPort = 34980;
    // Frames of this length or longer are refused.
    static constexpr uint32_t kMaxFrameLength = 1486;
    // The handle's own last socket errors.
    static constexpr int kFrameTooLong = 1797;
    static constexpr int kNoAdapter = 1810;
    // How many datagrams from outside the subnet one receive drops at most.
    static constexpr uint32_t kMaxDroppedPerReceive = 64;

    CDvxSocketHndl() = default;
    CDvxSocketHndl(const CDvxSocketHndl&) = delete;
    CDvxSocketHndl& operator=(const CDvxSocketHndl&) = delete;
    // Closes open sockets.
    ~CDvxSocketHndl() override;

    // The adapter whose name equals the given one exactly, of the machine's list or of the list
    // given; false when there is none, it has no IPv4 address, or a socket cannot be bound (a reopen
    // first closes the open sockets).
    bool OpenAdapter(const CStdStr& adapterName);
    bool OpenAdapter(const CStdStr& adapterName, const std::vector<SNetworkAdapter>& adapters);
    // False when no socket was open; a failure before (a refused frame) does not fail the close.
    bool CloseAdapter();
    // One datagram of length bytes; false with kNoAdapter or kFrameTooLong without writing the
    // count, and on a socket error (both sockets are then closed, the count is 0).
    bool SendFrame(const uint8_t* data, uint32_t length, uint32_t* sent);
    // The next waiting datagram of the subnet, or a count of 0 when none waits; false without a
    // receive socket, and for a datagram longer than the size (EMSGSIZE, count 0). When nothing
    // waits yet, it waits up to waitMilliseconds for a datagram to arrive (blocked on the socket).
    bool ReceiveFrame(uint8_t* buffer, uint32_t size, uint32_t* received, uint32_t waitMilliseconds = 0);

    uint32_t GetAdapterAddress() const { return m_address; }
    uint32_t GetSubnetMask() const { return m_mask; }
    // Where frames go: the directed broadcast of the adapter's subnet.
    uint32_t GetDestination() const { return GetDirectedBroadcast(m_address, m_mask); }
    int GetLastSocketError() const { return m_lastSocketError; }
    // The adapter's hardware address (up to 8 bytes; 6 for Ethernet, none for loopback).
    const std::array<uint8_t, 8>& GetHardwareAddress() const { return m_hardwareAddress; }

private:
    // The socket bound to the address and port (network byte order), or -1.
    int CreateBoundSocket(uint32_t address, uint16_t port);
    void CloseSockets();

    uint32_t m_address = 0;
    uint32_t m_mask = 0;
    int m_lastSocketError = 0;
    int m_receiveSocket = -1;
    int m_sendSocket = -1;
    std::mutex m_socketLock;
    std::array<uint8_t, 8> m_hardwareAddress = {};
};
