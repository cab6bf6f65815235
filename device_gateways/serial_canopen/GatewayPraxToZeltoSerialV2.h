// CGatewayPraxToZeltoSerialV2: carries the object-dictionary commands of the Prax family (ids
// 0x4xxxx) over the ZeltoSerialV2 stack: object requests of the command's own node id, index and
// subindex (opcodes 0x60, 0x68, 0x61, 0x69), segments (0x62, 0x6A) with a length byte and a
// control byte whose bit 0 is the toggle bit and bit 1 the last segment. The caller builds the
// control byte; the gateway sends it unchanged and checks the echoed toggle bit.
#pragma once

#include "device_gateways/serial_canopen/GatewayDCStoZeltoSerialV2.h"

#include <memory>

class CGatewayPraxToZeltoSerialV2 : public CGatewayDCStoZeltoSerialV2
{
public:
    static constexpr uint32_t kReadObject = 0x40010;
    static constexpr uint32_t kWriteObject = 0x40011;
    static constexpr uint32_t kInitiateSegmentedRead = 0x40012;
    static constexpr uint32_t kInitiateSegmentedWrite = 0x40013;
    static constexpr uint32_t kSegmentRead = 0x40014;
    static constexpr uint32_t kSegmentWrite = 0x40015;
    static constexpr uint32_t kAbortSegmentedTransfer = 0x40016;

    CGatewayPraxToZeltoSerialV2();

    std::unique_ptr<CGateway> Clone() const override;

protected:
    bool Translate(CCommandRoot& command, const STarget& target) override;
};
