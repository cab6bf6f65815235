// TGatewayObjectCommandsToZeltoSerialV2: the base of the ZeltoSerialV2 gateways of the families
// whose device command set is the seven object-dictionary commands, at ids TReadObjectId to
// TReadObjectId + 6: read, write, the initiation of a segmented read and write, a segment read and
// write, and the abort of a transfer (the base's AbortTransfer). The family builds each request
// and reads each answer after its own wire layout; any other id is not served.
#pragma once

#include "device_gateways/serial_canopen/GatewayDCStoZeltoSerialV2.h"

#include <cstdint>

template <uint32_t TReadObjectId>
class TGatewayObjectCommandsToZeltoSerialV2 : public CGatewayDCStoZeltoSerialV2
{
public:
    static constexpr uint32_t kReadObject = TReadObjectId;
    static constexpr uint32_t kWriteObject = TReadObjectId + 1;
    static constexpr uint32_t kInitiateSegmentedRead = TReadObjectId + 2;
    static constexpr uint32_t kInitiateSegmentedWrite = TReadObjectId + 3;
    static constexpr uint32_t kSegmentRead = TReadObjectId + 4;
    static constexpr uint32_t kSegmentWrite = TReadObjectId + 5;
    static constexpr uint32_t kAbortTransfer = TReadObjectId + 6;

    using CGatewayDCStoZeltoSerialV2::CGatewayDCStoZeltoSerialV2;

protected:
    bool Translate(CCommandRoot& command, const STarget& target) override
    {
        switch (command.GetCommandId())
        {
        case kReadObject:
            return ReadObject(command, target);
        case kWriteObject:
            return WriteObject(command, target);
        case kInitiateSegmentedRead:
            return InitiateSegmentedRead(command, target);
        case kInitiateSegmentedWrite:
            return InitiateSegmentedWrite(command, target);
        case kSegmentRead:
            return SegmentRead(command, target);
        case kSegmentWrite:
            return SegmentWrite(command, target);
        case kAbortTransfer:
            return AbortTransfer(command, target);
        default:
            return false;
        }
    }

    virtual bool ReadObject(CCommandRoot& command, const STarget& target) = 0;
    virtual bool WriteObject(CCommandRoot& command, const STarget& target) = 0;
    virtual bool InitiateSegmentedRead(CCommandRoot& command, const STarget& target) = 0;
    virtual bool InitiateSegmentedWrite(CCommandRoot& command, const STarget& target) = 0;
    virtual bool SegmentRead(CCommandRoot& command, const STarget& target) = 0;
    virtual bool SegmentWrite(CCommandRoot& command, const STarget& target) = 0;
};
