#include "simulator/SimNetworkNodes.h"

bool CSimNetworkNodes::Create(std::vector<CSimNodeConfig> nodes, CStdStr& error)
{
    for (CSimNodeConfig& node : nodes)
    {
        auto device = std::make_unique<CSimDevice>(std::move(node.m_dictionary));
        if (!device->Validate(error))
        {
            error.Format("node %u of network %u: %s", node.m_nodeId, node.m_network, CStdStr(error).c_str());
            return false;
        }
        m_nodes[Key(node.m_network, node.m_nodeId)] = std::move(device);
    }
    return true;
}

CSimDevice* CSimNetworkNodes::Find(uint16_t network, uint8_t nodeId) const
{
    const auto found = m_nodes.find(Key(network, nodeId));
    return found == m_nodes.end() ? nullptr : found->second.get();
}

std::vector<CSimDevice*> CSimNetworkNodes::FindAll(uint16_t network, uint8_t nodeId) const
{
    std::vector<CSimDevice*> found;
    for (const auto& [key, device] : m_nodes)
    {
        if (key >> 8 == network && (nodeId == 0 || (key & 0xFF) == nodeId))
        {
            found.push_back(device.get());
        }
    }
    return found;
}
