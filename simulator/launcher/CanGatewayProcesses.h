// A gateway device with CANopen nodes behind it, for the end-to-end tests: a CanHub, one
// PraxSimulator that plays the nodes on it, and one that plays the gateway device on a
// pseudo-terminal (listed as a serial port of the settings store) with its CAN side on the same
// hub. Every wait is bounded; the destructor stops
// what still runs.
#pragma once

#include "simulator/launcher/CanHubProcess.h"
#include "simulator/launcher/SimulatorProcess.h"

#include <cstdint>
#include <string>
#include <vector>

class CCanGatewayProcesses
{
public:
    // A node on the bus: its node id and the text of its model.
    struct SNode
    {
        uint8_t nodeId = 0;
        std::string modelText;
    };

    // Starts the hub, the nodes and the gateway device (its model text and further arguments, a
    // wire for example); false with the reason in GetError when one of them does not come up.
    bool Start(const std::string& gatewayModelText, const std::vector<SNode>& nodes,
               const std::vector<std::string>& gatewayArguments = {});
    // The path of the gateway device's pseudo-terminal.
    const std::string& GetPort() const { return m_port; }
    // The hub's port on 127.0.0.1, for a client that watches or joins the bus.
    uint16_t GetHubPort() const { return m_hub.GetPort(); }
    const std::string& GetError() const { return m_error; }

private:
    CCanHubProcess m_hub;
    CSimulatorProcess m_nodes;
    CSimulatorProcess m_gateway;
    std::string m_port;
    std::string m_error;
};
