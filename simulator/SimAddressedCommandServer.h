// The device side over ZeltoSerialV2 of the command sets whose requests carry an address before
// index and subindex and whose segments carry a length byte and a flags byte: Soriv (a selector
// byte, no node), Prax (the node id) and Lumo2 (network and node id, answered by the nodes of the
// controller's networks, and the controller's NMT, CAN and LSS services). Each family is a row of
// data: its opcodes, its address, whether the initiate-read answer carries the first bytes and the
// sense of bit 1 in a segment-write request. Every answer begins with the 32-bit device error code.
// A controller with a CAN side (a gateway device) asks the nodes its model lacks there.
#pragma once

#include "simulator/SimCanSdoClient.h"
#include "simulator/SimDevice.h"
#include "simulator/SimNetworkNodes.h"
#include "simulator/SimSegmentedTransfer.h"
#include "simulator/SimSerialV2Commands.h"

#include <cstdint>
#include <vector>

struct SSimAddressedCommandSet
{
    enum class EAddress
    {
        // One byte that names no node: every request is the device's own.
        Selector,
        // The node id (one byte): 0 or the device's own.
        NodeId,
        // The network (two bytes) and the node id: a node of the controller's networks.
        NetworkAndNode
    };

    uint8_t m_read;
    uint8_t m_write;
    uint8_t m_initiateRead;
    uint8_t m_initiateWrite;
    uint8_t m_segmentRead;
    uint8_t m_segmentWrite;
    EAddress m_address;
    // The initiate-read answer carries a length byte and the first bytes after the size.
    bool m_initiateReadCarriesData;
    // Bit 1 of a segment-write request is set while more segments follow (else: on the last).
    bool m_writeMoreBit;
    // The controller's services: NMT 0x4B, CAN frames 0x50 and 0x51, LSS frames 0x54 and 0x55.
    bool m_networkServices;

    static const SSimAddressedCommandSet kSoriv;
    static const SSimAddressedCommandSet kPrax;
    static const SSimAddressedCommandSet kLumo2;
};

class CSimAddressedCommandServer : public CSimSerialV2Commands
{
public:
    // The most data bytes one answer or one segment carries.
    static constexpr uint32_t kMaxSegmentSize = 255;

    CSimAddressedCommandServer(CSimDevice& device, const CSimNetworkNodes& nodes, const SSimAddressedCommandSet& set,
                               CSimCanSdoClient* canSide = nullptr);

    std::vector<uint8_t> Answer(uint8_t opCode, const std::vector<uint8_t>& data) override;
    std::vector<uint8_t> AnswerError(uint8_t opCode, uint32_t code) override;

private:
    std::vector<uint8_t> ErrorLayout(uint8_t opCode, uint32_t code) const;
    std::vector<uint8_t> ObjectRequest(uint8_t opCode, const std::vector<uint8_t>& data);
    std::vector<uint8_t> SegmentRead(const std::vector<uint8_t>& data);
    std::vector<uint8_t> SegmentWrite(const std::vector<uint8_t>& data);
    std::vector<uint8_t> NetworkService(uint8_t opCode, const std::vector<uint8_t>& data);
    // The CAN and LSS frame services, carried to the CAN side.
    std::vector<uint8_t> FrameService(uint8_t opCode, const std::vector<uint8_t>& data);
    // The device the address names, or null when no node answers there.
    CSimDevice* FindTarget(const std::vector<uint8_t>& data) const;
    size_t GetAddressSize() const;

    CSimDevice& m_device;
    const CSimNetworkNodes& m_nodes;
    const SSimAddressedCommandSet& m_set;
    CSimCanSdoClient* m_canSide;
    CSimSegmentedTransfer m_transfer;
};
