// The device side of the Kora command set over ZeltoSerialV2, which the Kora2 and Kora3 devices
// speak: the opcode is the low byte of the host's command id. Object requests carry index,
// subindex and node id; segments carry the older control byte (bits 0 to 5 the byte count, bit 6
// the toggle bit, bit 7 set while more segments follow); a read's size is not announced. NMT
// services are answered with the code. As a gateway device it forwards the object requests and
// NMT services for other nodes to its CAN side and answers with what the node answered, and puts
// its CAN and LSS frames on the bus (without a CAN side they go nowhere and none comes back).
#pragma once

#include "simulator/SimCanSdoClient.h"
#include "simulator/SimDevice.h"
#include "simulator/SimSegmentedTransfer.h"
#include "simulator/SimSerialV2Commands.h"

#include <cstdint>
#include <vector>

class CSimKoraCommandServer : public CSimSerialV2Commands
{
public:
    // The most data bytes of one segment.
    static constexpr uint32_t kMaxSegmentSize = 63;
    // The requests that a ZeltoSerialV1 host sends as frames only, waiting for no answer: NMT
    // services, CAN and LSS frames sent.
    static constexpr uint8_t kSendOnlyOpCodes[] = {0x0E, 0x20, 0x30};

    // Without a CAN side no node answers a request for another node (0x05040000).
    explicit CSimKoraCommandServer(CSimDevice& device, CSimCanSdoClient* canSide = nullptr);

    std::vector<uint8_t> Answer(uint8_t opCode, const std::vector<uint8_t>& data) override;
    std::vector<uint8_t> AnswerError(uint8_t opCode, uint32_t code) override;

private:
    std::vector<uint8_t> ObjectRequest(uint8_t opCode, const std::vector<uint8_t>& data);
    std::vector<uint8_t> SegmentRead(const std::vector<uint8_t>& data);
    std::vector<uint8_t> SegmentWrite(const std::vector<uint8_t>& data);
    std::vector<uint8_t> SendNmtService(const std::vector<uint8_t>& data);
    // The CAN and LSS frame services, carried to the CAN side.
    std::vector<uint8_t> FrameService(uint8_t opCode, const std::vector<uint8_t>& data);

    CSimDevice& m_device;
    CSimCanSdoClient* m_canSide;
    CSimSegmentedTransfer m_transfer;
};
