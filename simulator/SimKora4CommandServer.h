// The device side of the Kora4 command set over ZeltoSerialV2: object reads and writes, expedited
// and segmented (with the toggle bit echoed and checked), NMT services and LSS frames. Every
// answer begins with the 32-bit device error code, followed by the data of the operation code's
// layout (zeros when the code is not 0). As a gateway device it forwards the object requests
// and NMT services for other nodes to its CAN side and answers with what the node answered.
#pragma once

#include "simulator/SimCanSdoClient.h"
#include "simulator/SimDevice.h"
#include "simulator/SimSegmentedTransfer.h"
#include "simulator/SimSerialV2Commands.h"

#include <cstdint>
#include <vector>

class CSimKora4CommandServer : public CSimSerialV2Commands
{
public:
    // The most data bytes one answer or one segment carries.
    static constexpr uint32_t kMaxSegmentSize = 255;

    // Without a CAN side no node answers a request for another node (0x05040000).
    explicit CSimKora4CommandServer(CSimDevice& device, CSimCanSdoClient* canSide = nullptr);

    // The answer data to one request.
    std::vector<uint8_t> Answer(uint8_t opCode, const std::vector<uint8_t>& data) override;
    // The answer that reports the code for a request of that operation code; an open segmented
    // transfer ends with it.
    std::vector<uint8_t> AnswerError(uint8_t opCode, uint32_t code) override;

private:
    std::vector<uint8_t> ReadObject(const std::vector<uint8_t>& data);
    std::vector<uint8_t> WriteObject(const std::vector<uint8_t>& data);
    std::vector<uint8_t> InitiateSegmentedRead(const std::vector<uint8_t>& data);
    std::vector<uint8_t> SegmentedRead(const std::vector<uint8_t>& data);
    std::vector<uint8_t> InitiateSegmentedWrite(const std::vector<uint8_t>& data);
    std::vector<uint8_t> SegmentedWrite(const std::vector<uint8_t>& data);
    std::vector<uint8_t> SendNmtService(const std::vector<uint8_t>& data);
    // Whether the node id of a request names another node than the device (0 and the device's
    // own are its own).
    bool IsOtherNode(uint8_t nodeId) const;
    // The value of the object a request names: the device's own or, for another node, the one
    // that node uploads on the CAN side.
    uint32_t Read(uint8_t nodeId, uint16_t index, uint8_t subIndex, std::vector<uint8_t>& value) const;

    CSimDevice& m_device;
    CSimCanSdoClient* m_canSide;
    CSimSegmentedTransfer m_transfer;
};
