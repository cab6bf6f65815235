// The LSS slave of a simulated CANopen node (CiA 305): requests on COB-ID 0x7E5, answers on 0x7E4.
// Switch state global and selective (vendor id, product code, revision number, serial number of
// the node's 0x1018), and in the configuration state: configure node id, configure and activate
// bit timing, store configuration, inquire the identity and the node id. The node id configured
// becomes the node's own with the next NMT reset communication (or reset node). The simulated bus
// has no bit rate, so a bit timing of table 0 is accepted and its activation changes nothing; the
// store is confirmed, as the simulator keeps nothing across its own restarts.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

class CSimCanopenLssSlave
{
public:
    using SFrameData = std::array<uint8_t, 8>;

    static constexpr uint32_t kRequestCobId = 0x7E5;
    static constexpr uint32_t kAnswerCobId = 0x7E4;
    static constexpr uint8_t kUnconfiguredNodeId = 0xFF;

    // The identity: vendor id, product code, revision number, serial number.
    CSimCanopenLssSlave(const std::array<uint32_t, 4>& identity, uint8_t nodeId);

    // The answer to a request, none for a request that has none (or one this slave does not take
    // in its state). The node id is the node's active one.
    std::optional<SFrameData> Handle(const SFrameData& request, uint8_t activeNodeId);

    // The node id that the next reset of communication makes the node's own.
    uint8_t GetPendingNodeId() const { return m_pendingNodeId; }

private:
    std::array<uint32_t, 4> m_identity;
    bool m_configuring = false;
    // How many of the selective switch's identity fields have matched in order.
    uint8_t m_selected = 0;
    uint8_t m_pendingNodeId;
};
