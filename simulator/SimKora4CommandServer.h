// The device side of the Kora4 command set over ZeltoSerialV2: object reads and writes, expedited
// and segmented (with the toggle bit echoed and checked), NMT services and LSS frames. Every
// answer begins with the 32-bit device error code, followed by the data of the operation code's
// layout (zeros when the code is not 0).
#pragma once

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

    explicit CSimKora4CommandServer(CSimDevice& device);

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
    // 0 when the node id of a request is the device's own (or 0), else the code of a node that
    // does not answer.
    uint32_t CheckNodeId(uint8_t nodeId) const;

    CSimDevice& m_device;
    CSimSegmentedTransfer m_transfer;
};
