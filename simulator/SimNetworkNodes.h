// The nodes on the CAN networks behind a controller (Lumo2, Lumo): each is a device with the
// shared CiA 301 behaviours over objects of its own, found by network (or port) number and node id.
#pragma once

#include "core/text/StdStr.h"
#include "simulator/SimConfigFile.h"
#include "simulator/SimDevice.h"

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

class CSimNetworkNodes
{
public:
    // False, with the reason, when a node's objects do not make a device.
    bool Create(std::vector<CSimNodeConfig> nodes, CStdStr& error);

    // The node, or null when none has that address.
    CSimDevice* Find(uint16_t network, uint8_t nodeId) const;
    // The nodes of the network (every node of it for node id 0).
    std::vector<CSimDevice*> FindAll(uint16_t network, uint8_t nodeId) const;

private:
    static uint32_t Key(uint16_t network, uint8_t nodeId) { return (static_cast<uint32_t>(network) << 8) | nodeId; }

    std::map<uint32_t, std::unique_ptr<CSimDevice>> m_nodes;
};
