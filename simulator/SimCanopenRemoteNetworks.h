// The CANopen networks behind a simulated Lumo2 controller as its CAN side sees them: the nodes of
// the model's Node lines with their NMT states, the targets that an SDO network indication
// (CiA 302-7) routes a transfer to, and the NMT requests that writes of 0x1F82 (CiA 302-2) make.
#pragma once

#include "simulator/SimCanopenNmt.h"
#include "simulator/SimNetworkNodes.h"

#include <cstdint>
#include <map>

class CSimCanopenRemoteNetworks
{
public:
    static constexpr uint16_t kRequestNmtIndex = 0x1F82;

    explicit CSimCanopenRemoteNetworks(const CSimNetworkNodes& nodes);

    // 0 when the network has nodes, else the abort code that refuses the indication.
    uint32_t CheckNetwork(uint16_t network) const;
    // The node that serves a routed transfer, or null and the abort code when none answers (the
    // model lacks it, or it is stopped).
    CSimDevice* FindServing(uint16_t network, uint8_t nodeId, uint32_t& code) const;
    // A write of the value to 0x1F82 sub target of the network's NMT master: target 1 to 127 a
    // node, 128 every node; value 4 stop, 5 start, 6 reset node, 7 reset communication, 127 enter
    // pre-operational. 0 or the abort code.
    uint32_t RequestNmt(uint16_t network, uint8_t target, uint32_t value);

private:
    static uint32_t Key(uint16_t network, uint8_t nodeId) { return (static_cast<uint32_t>(network) << 8) | nodeId; }

    const CSimNetworkNodes& m_nodes;
    // Nodes not listed are pre-operational, as after their boot-up.
    std::map<uint32_t, ESimNmtState> m_states;
};
