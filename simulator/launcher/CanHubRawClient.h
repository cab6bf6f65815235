// A client of the simulated CAN bus that speaks the hub's wire format itself (simulator/README.md):
// what another CAN tool on the bus would see and send. For the tests and the benchmarks.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

class CCanHubRawClient
{
public:
    struct SFrame
    {
        uint32_t identifier = 0;
        uint8_t flags = 0;
        uint8_t dlc = 0;
        std::array<uint8_t, 8> data{};
    };

    CCanHubRawClient() = default;
    CCanHubRawClient(const CCanHubRawClient&) = delete;
    CCanHubRawClient& operator=(const CCanHubRawClient&) = delete;
    ~CCanHubRawClient();

    bool Connect(uint16_t port);
    // The length 14 and the record of the frame.
    bool Send(const SFrame& frame);
    // Any bytes, for clients that break the format.
    bool SendBytes(const std::vector<uint8_t>& bytes);
    // The next whole record within the time; its 18 bytes when wanted.
    bool Receive(int timeoutMilliseconds, SFrame& frame, std::vector<uint8_t>* bytes = nullptr);
    // True when the hub has closed the connection (it is looked for within the time).
    bool IsClosedByHub(int timeoutMilliseconds);
    // Drops the whole records that wait to be read, without waiting for more.
    void DropWaiting();

private:
    bool SendRecord(const uint8_t* bytes, size_t size);

    int m_fd = -1;
    std::vector<uint8_t> m_pending;
};
