// CGatewaySorivToZeltoSerialV2: carries the object-dictionary commands of the Soriv family (ids
// 0x6xxxx) over the ZeltoSerialV2 stack: object requests of a leading byte (0x01 for the
// initiating read, else 0x00), index and subindex with the opcodes 0x60, 0x68, 0x61 and 0x69, and
// segments (0x62, 0x6A) with a length byte and a flags byte: bit 0 the toggle bit; bit 1 set in
// the last segment of a read answer, and in a write request while more segments follow. The
// initiating read answer may carry the first bytes. Complete access is not supported over this
// stack (0x10000010, nothing sent); a segment carries at most 255 bytes (dataSizeMax).
#pragma once

#include "device_gateways/serial_canopen/GatewayObjectCommandsToZeltoSerialV2.h"

#include <memory>

class CGatewaySorivToZeltoSerialV2 : public TGatewayObjectCommandsToZeltoSerialV2<0x60010>
{
public:
    static constexpr uint32_t kDataSizeMax = 255;

    CGatewaySorivToZeltoSerialV2();

    std::unique_ptr<CGateway> Clone() const override;

private:
    bool ReadObject(CCommandRoot& command, const STarget& target) override;
    bool WriteObject(CCommandRoot& command, const STarget& target) override;
    bool InitiateSegmentedRead(CCommandRoot& command, const STarget& target) override;
    bool InitiateSegmentedWrite(CCommandRoot& command, const STarget& target) override;
    bool SegmentRead(CCommandRoot& command, const STarget& target) override;
    bool SegmentWrite(CCommandRoot& command, const STarget& target) override;
    // Complete access is refused, with the gateway's producer, before anything is sent.
    bool RefuseCompleteAccess(const CCommandRoot& command, CErrorInfo& errorInfo) const;
};
