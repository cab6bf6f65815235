// The Kora command set over ZeltoSerialV1: the Kora commands of CSimKoraCommandServer and the
// object transfer in 16-bit words of opcodes 0x0A to 0x0D. Its answers are an error word (0 or
// the low word of a device error 0x0F00xxxx), a word that is 1 while more segments follow, a word
// count and, for reads, the data words; a segment carries at most 27 words. A Kora device may
// refuse an object on one of the two ways (CSimKoraDevice::CheckAccessWay).
#pragma once

#include "simulator/SimKoraCommandServer.h"
#include "simulator/SimKoraDevice.h"

#include <cstdint>
#include <vector>

class CSimKoraWordTransferServer : public CSimKoraCommandServer
{
public:
    // The most data words of one segment.
    static constexpr uint32_t kMaxSegmentWords = 27;

    explicit CSimKoraWordTransferServer(CSimDevice& device, CSimCanSdoClient* canSide = nullptr);

    std::vector<uint8_t> Answer(uint8_t opCode, const std::vector<uint8_t>& data) override;
    std::vector<uint8_t> AnswerError(uint8_t opCode, uint32_t code) override;

private:
    enum class ETransfer
    {
        None,
        Upload,
        Download
    };

    std::vector<uint8_t> StartRead(const std::vector<uint8_t>& data);
    std::vector<uint8_t> NextReadSegment();
    std::vector<uint8_t> StartWrite(const std::vector<uint8_t>& data);
    std::vector<uint8_t> WriteSegment(const uint8_t* segment, size_t size);
    // The three words of an answer, with the transfer ended for an error word.
    std::vector<uint8_t> Words(uint16_t error, uint16_t more, uint16_t count);
    // 0, or the code with which the device refuses the object on that way.
    uint32_t CheckAccessWay(CSimKoraDevice::EAccessWay way, uint16_t index, uint8_t subIndex, uint8_t nodeId) const;

    CSimDevice& m_device;
    // The device as a Kora device, when it is one.
    const CSimKoraDevice* m_koraDevice;
    CSimCanSdoClient* m_canSide;
    ETransfer m_transfer;
    uint16_t m_index;
    uint8_t m_subIndex;
    // Upload: the whole value; download: the bytes received so far.
    std::vector<uint8_t> m_buffer;
    // Upload: the bytes sent so far; download: the words announced.
    uint32_t m_position;
};
