// One simulated CANopen node on the simulated CAN bus: a device of its model with a node id, its
// NMT slave (commands on COB-ID 0, the boot-up message on 0x700 + node id after its start and
// every reset), its SDO server on 0x600 + node id answering on 0x580 + node id, and its LSS slave.
// A node that is stopped serves no SDO requests; a node whose id is unconfigured (255, by LSS)
// speaks LSS only. After a reset of the node (NMT reset node, 0x1F51) it takes no frame for its
// reset time and announces itself when it next hears the bus. A device that asks for a silence (a
// part of it restarting, a link cut by a fault) gets it after its answer.
#pragma once

#include "simulator/SimCanFrame.h"
#include "simulator/SimCanopenLssSlave.h"
#include "simulator/SimCanopenNmt.h"
#include "simulator/SimCanopenRemoteNetworks.h"
#include "simulator/SimCanopenSdoServer.h"
#include "simulator/SimDevice.h"
#include "simulator/SimNetworkNodes.h"

#include <cstdint>
#include <memory>
#include <vector>

class CSimCanopenNode
{
public:
    // With networks the node is a controller whose SDO server routes transfers into them.
    CSimCanopenNode(uint8_t nodeId, std::unique_ptr<CSimDevice> device, std::unique_ptr<CSimNetworkNodes> networks,
                    uint32_t resetMilliseconds = 0, SSimSdoServerOptions sdoOptions = SSimSdoServerOptions());
    CSimCanopenNode(const CSimCanopenNode&) = delete;
    CSimCanopenNode& operator=(const CSimCanopenNode&) = delete;

    // The frames of the node's start: its boot-up message.
    void Start(std::vector<SSimCanFrame>& sent);
    // Takes a frame of the bus and appends what the node sends in answer.
    void Handle(const SSimCanFrame& frame, std::vector<SSimCanFrame>& sent);

private:
    // After a reset: the node id configured by LSS, pre-operational, the boot-up message.
    void Restart(std::vector<SSimCanFrame>& sent);
    bool IsConfigured() const { return m_nodeId != CSimCanopenLssSlave::kUnconfiguredNodeId; }

    uint8_t m_nodeId;
    std::unique_ptr<CSimDevice> m_device;
    std::unique_ptr<CSimNetworkNodes> m_networks;
    std::unique_ptr<CSimCanopenRemoteNetworks> m_remote;
    CSimCanopenSdoServer m_sdo;
    CSimCanopenLssSlave m_lss;
    ESimNmtState m_state = ESimNmtState::PreOperational;
    uint32_t m_resetCount;
    // The silence after a reset, and when the current one ends (microseconds of the clock).
    uint64_t m_resetMicroseconds;
    uint64_t m_silentUntil = 0;
    bool m_bootUpPending = false;
};
