// CGatewayKora2ToZeltoSerialV2: carries the device commands of the Kora2 family (ids 0x2xxxx)
// over the ZeltoSerialV2 stack with the Kora command set, whose opcode is the low byte of the
// command id: object requests with the command's own node id after index and subindex, segments
// with the older control byte, NMT services, CAN frames (a read uses the request's opcode 0x21)
// and LSS frames.
#pragma once

#include "device_gateways/serial_canopen/GatewayDCStoZeltoSerialV2.h"

#include <memory>

class CGatewayKora2ToZeltoSerialV2 : public CGatewayDCStoZeltoSerialV2
{
public:
    static constexpr uint32_t kSendNMTService = 0x2000E;
    static constexpr uint32_t kReadObject = 0x20010;
    static constexpr uint32_t kWriteObject = 0x20011;
    static constexpr uint32_t kInitiateSegmentedRead = 0x20012;
    static constexpr uint32_t kInitiateSegmentedWrite = 0x20013;
    static constexpr uint32_t kSegmentRead = 0x20014;
    static constexpr uint32_t kSegmentWrite = 0x20015;
    static constexpr uint32_t kAbortSegmentedTransfer = 0x20016;
    static constexpr uint32_t kSendCANFrame = 0x20020;
    static constexpr uint32_t kRequestCANFrame = 0x20021;
    static constexpr uint32_t kReadCANFrame = 0x20022;
    static constexpr uint32_t kSendLSSFrame = 0x20030;
    static constexpr uint32_t kReadLSSFrame = 0x20031;

    CGatewayKora2ToZeltoSerialV2();

    std::unique_ptr<CGateway> Clone() const override;

protected:
    bool Translate(CCommandRoot& command, const STarget& target) override;

private:
    bool SendNMTService(CCommandRoot& command, const STarget& target);
};
