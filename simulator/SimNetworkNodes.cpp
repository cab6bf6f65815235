/*
 * Owns the devices of the model's nodes in a map keyed by network and node id, and resolves
 * addresses to them. The controller is only pointed to and is checked before the map.
 */
#include "simulator/SimNetworkNodes.h"

#include "simulator/SimDeviceFactory.h"

bool CSimNetworkNodes::Create(std::vector<CSimNodeConfig> nodes, const CStdStr& family, CStdStr& error)
{
    for (CSimNodeConfig& node : nodes)
    {
        std::unique_ptr<CSimDevice> device = CreateSimDevice(family, std::move(node.m_dictionary), error);
        if (!device)
        {
            // The reason is copied first because Format writes into the very string it would be
            // reading.
            error.Format("node %u of network %u: %s", node.m_nodeId, node.m_network, CStdStr(error).c_str());
            return false;
        }
        // A later node with the same address replaces the earlier one.
        m_nodes[Key(node.m_network, node.m_nodeId)] = std::move(device);
    }
    return true;
}

CSimDevice* CSimNetworkNodes::Find(uint16_t network, uint8_t nodeId) const
{
    if (IsController(network, nodeId))
    {
        return m_controller;
    }
    const auto found = m_nodes.find(Key(network, nodeId));
    return found == m_nodes.end() ? nullptr : found->second.get();
}

std::vector<CSimDevice*> CSimNetworkNodes::FindAll(uint16_t network, uint8_t nodeId) const
{
    std::vector<CSimDevice*> found;
    if (IsController(network, nodeId))
    {
        found.push_back(m_controller);
    }
    for (const auto& [key, device] : m_nodes)
    {
        // The key holds the network above the low 8 bits: node 5 of network 1 is 0x105.
        if (key >> 8 == network && (nodeId == 0 || (key & 0xFF) == nodeId))
        {
            found.push_back(device.get());
        }
    }
    return found;
}

bool CSimNetworkNodes::IsController(uint16_t network, uint8_t nodeId) const
{
    return m_controller != nullptr && network == 0 && (nodeId == 0 || nodeId == m_controller->GetNodeId());
}
