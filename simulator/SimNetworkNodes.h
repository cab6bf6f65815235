// The nodes on the CAN networks behind a controller (Lumo2, Lumo): each is a device of the
// controller's family over objects of its own, found by network (or port) number and node id. The
// controller itself may be among them, on network 0.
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
    // False, with the reason, when a node's objects do not make a device of the family.
    bool Create(std::vector<CSimNodeConfig> nodes, const CStdStr& family, CStdStr& error);
    // The controller answers on network 0 under node id 0 and under its own node id, before the
    // nodes of the model; it must outlive this object.
    void SetController(CSimDevice& controller) { m_controller = &controller; }

    // The node, or null when none has that address.
    CSimDevice* Find(uint16_t network, uint8_t nodeId) const;
    // The nodes of the network (every node of it for node id 0).
    std::vector<CSimDevice*> FindAll(uint16_t network, uint8_t nodeId) const;

private:
    bool IsController(uint16_t network, uint8_t nodeId) const;
    static uint32_t Key(uint16_t network, uint8_t nodeId) { return (static_cast<uint32_t>(network) << 8) | nodeId; }

    std::map<uint32_t, std::unique_ptr<CSimDevice>> m_nodes;
    CSimDevice* m_controller = nullptr;
};
