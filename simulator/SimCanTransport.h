// The CAN transport of the simulator: the simulated CANopen nodes of one process on one connection
// to the CAN hub. Each frame from the bus goes to every node; what the nodes send goes to the hub,
// which relays it to the other clients (not back to this process's nodes).
#pragma once

#include "core/text/StdStr.h"
#include "simulator/SimCanBusClient.h"
#include "simulator/SimCanopenNode.h"

#include <cstdint>
#include <memory>
#include <vector>

class CSimCanTransport
{
public:
    void AddNode(std::unique_ptr<CSimCanopenNode> node);
    bool Connect(uint16_t port, CStdStr& error);
    // Sends the nodes' boot-up messages and serves the bus until the stop descriptor becomes
    // readable (true) or the hub hangs up or breaks the wire format (false).
    bool Run(int stopFd);

private:
    bool SendAll(std::vector<SSimCanFrame>& frames);

    CSimCanBusClient m_client;
    std::vector<std::unique_ptr<CSimCanopenNode>> m_nodes;
};
