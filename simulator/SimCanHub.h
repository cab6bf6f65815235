// The simulated CAN bus: a hub on TCP loopback (127.0.0.1 only) that relays every frame one client
// sends to every other client. A frame on the wire is a 4-byte big-endian length (14) and the record
// of struct '>IBB8s': identifier (32 bits big-endian), flags (bit 0 extended identifier, bit 1 remote
// frame), data length code (0 to 8) and 8 data bytes. A client that sends another length or a data
// length code above 8 is disconnected; the others go on. What the hub relays can be written to a
// pcap file of link type 227 (SocketCAN).
#pragma once

#include "simulator/SimCanPcapWriter.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

class CSimCanHub
{
public:
    static constexpr uint32_t kRecordLength = 14;
    static constexpr size_t kFrameSize = 4 + kRecordLength;
    static constexpr uint8_t kMaxDlc = 8;

    CSimCanHub() = default;
    CSimCanHub(const CSimCanHub&) = delete;
    CSimCanHub& operator=(const CSimCanHub&) = delete;
    ~CSimCanHub();

    // Listens on 127.0.0.1 at the port (0: a free one) and opens the capture when a path is given.
    bool Start(uint16_t port, const std::string& capturePath, std::string& error);
    uint16_t GetPort() const { return m_port; }
    // Serves the clients until the flag is set (looked at every 100 ms at the latest).
    void Run(const std::atomic<bool>& stop);

private:
    struct SClient
    {
        int fd = -1;
        std::vector<uint8_t> pending;
    };

    void Accept();
    // Reads what the client sent and relays its whole frames; false when it is to be dropped.
    bool Serve(SClient& client);
    void Relay(const SClient& sender, const uint8_t* frame);

    int m_listener = -1;
    uint16_t m_port = 0;
    std::vector<SClient> m_clients;
    CSimCanPcapWriter m_capture;
};
