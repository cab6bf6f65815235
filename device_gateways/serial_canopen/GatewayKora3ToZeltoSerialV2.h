// CGatewayKora3ToZeltoSerialV2: carries the object-dictionary commands of the Kora3 family (ids
// 0x5xxxx) over the ZeltoSerialV2 stack with the opcodes of the Kora command set (0x10 to 0x15):
// object requests of index, subindex and a zero byte, and segments whose older control byte the
// gateway builds from the toggle, more-segments and size inputs. A segment carries at most 63
// bytes (dataSizeMax); a larger size is refused with 0x1000000C before anything is sent.
#pragma once

#include "device_gateways/serial_canopen/GatewayObjectCommandsToZeltoSerialV2.h"

#include <memory>

class CGatewayKora3ToZeltoSerialV2 : public TGatewayObjectCommandsToZeltoSerialV2<0x50010>
{
public:
    static constexpr uint32_t kDataSizeMax = 63;

    CGatewayKora3ToZeltoSerialV2();

    std::unique_ptr<CGateway> Clone() const override;

private:
    bool ReadObject(CCommandRoot& command, const STarget& target) override;
    bool WriteObject(CCommandRoot& command, const STarget& target) override;
    bool InitiateSegmentedRead(CCommandRoot& command, const STarget& target) override;
    bool InitiateSegmentedWrite(CCommandRoot& command, const STarget& target) override;
    bool SegmentRead(CCommandRoot& command, const STarget& target) override;
    bool SegmentWrite(CCommandRoot& command, const STarget& target) override;
};
