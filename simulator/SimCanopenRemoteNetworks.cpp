#include "simulator/SimCanopenRemoteNetworks.h"

#include "simulator/SimAbortCodes.h"

namespace
{
constexpr uint8_t kAllNodes = 128;

// The NMT command of a request value of 0x1F82; 0 for a value that is none.
uint8_t GetCommandOfRequest(uint32_t value)
{
    switch (value)
    {
    case 4:
        return kSimNmtStop;
    case 5:
        return kSimNmtStart;
    case 6:
        return kSimNmtResetNode;
    case 7:
        return kSimNmtResetCommunication;
    case 127:
        return kSimNmtEnterPreOperational;
    default:
        return 0;
    }
}
}

CSimCanopenRemoteNetworks::CSimCanopenRemoteNetworks(const CSimNetworkNodes& nodes) : m_nodes(nodes)
{
}

uint32_t CSimCanopenRemoteNetworks::CheckNetwork(uint16_t network) const
{
    return m_nodes.FindAll(network, 0).empty() ? kSimAbortSdoConnection : 0;
}

CSimDevice* CSimCanopenRemoteNetworks::FindServing(uint16_t network, uint8_t nodeId, uint32_t& code) const
{
    CSimDevice* node = nodeId == 0 ? nullptr : m_nodes.Find(network, nodeId);
    const auto state = m_states.find(Key(network, nodeId));
    if (node == nullptr || (state != m_states.end() && !IsSimSdoServed(state->second)))
    {
        // A router reports a node that does not answer as the SDO time-out.
        code = kSimAbortTimeout;
        return nullptr;
    }
    code = 0;
    return node;
}

uint32_t CSimCanopenRemoteNetworks::RequestNmt(uint16_t network, uint8_t target, uint32_t value)
{
    if (target == 0 || target > kAllNodes)
    {
        return kSimAbortNoSubIndex;
    }
    const uint8_t command = GetCommandOfRequest(value);
    if (command == 0)
    {
        return kSimAbortValueRange;
    }
    // The master sends the command whether or not a node answers to the id.
    const uint8_t first = target == kAllNodes ? 1 : target;
    const uint8_t last = target == kAllNodes ? kAllNodes - 1 : target;
    for (uint32_t nodeId = first; nodeId <= last; ++nodeId)
    {
        CSimDevice* node = m_nodes.Find(network, static_cast<uint8_t>(nodeId));
        if (node != nullptr)
        {
            auto state = m_states.emplace(Key(network, static_cast<uint8_t>(nodeId)), ESimNmtState::PreOperational);
            ApplySimNmtCommand(command, *node, state.first->second);
        }
    }
    return 0;
}
