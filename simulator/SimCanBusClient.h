// The simulator's connection to the simulated CAN bus: a TCP client of the hub on 127.0.0.1 that
// sends and receives the hub's records (a 4-byte big-endian length 14, then '>IBB8s').
#pragma once

#include "core/text/StdStr.h"
#include "simulator/SimCanFrame.h"

#include <cstdint>
#include <vector>

class CSimCanBusClient
{
public:
    CSimCanBusClient() = default;
    CSimCanBusClient(const CSimCanBusClient&) = delete;
    CSimCanBusClient& operator=(const CSimCanBusClient&) = delete;
    ~CSimCanBusClient();

    bool Connect(uint16_t port, CStdStr& error);
    // The descriptor to wait on for frames.
    int GetDescriptor() const { return m_fd; }
    bool Send(const SSimCanFrame& frame);
    // Reads what has arrived and appends its whole frames; false when the hub has hung up or sent
    // a record that is not one (another length, a data length code above 8).
    bool Receive(std::vector<SSimCanFrame>& frames);

private:
    int m_fd = -1;
    std::vector<uint8_t> m_pending;
};
