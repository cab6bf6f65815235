// CGatewayLumo2ToZeltoSerialV2: carries the device commands of the Lumo2 family (ids 0x3xxxx, the
// programmable controllers that reach the nodes of their CAN networks) over the ZeltoSerialV2
// stack. Every object, NMT, CAN and LSS request names its network, object requests also the node
// (opcodes 0x40 to 0x4B, 0x50 to 0x55); two history commands (0x80, 0x81) fetch recorded data.
// A ReadObject that the device answers with 0x0F00FFC2 "Segmented Transfer Required" keeps every
// lock for its owner, who goes on with a segmented read of the object or ends with the abort.
#pragma once

#include "device_gateways/serial_canopen/GatewayDCStoZeltoSerialV2.h"

#include <memory>

class CGatewayLumo2ToZeltoSerialV2 : public CGatewayDCStoZeltoSerialV2
{
public:
    static constexpr uint32_t kSendNMTService = 0x3000E;
    static constexpr uint32_t kReadObject = 0x30010;
    static constexpr uint32_t kWriteObject = 0x30011;
    static constexpr uint32_t kInitiateSegmentedRead = 0x30012;
    static constexpr uint32_t kInitiateSegmentedWrite = 0x30013;
    static constexpr uint32_t kSegmentRead = 0x30014;
    static constexpr uint32_t kSegmentWrite = 0x30015;
    static constexpr uint32_t kAbortSegmentedTransfer = 0x30016;
    static constexpr uint32_t kSendCANFrame = 0x30020;
    static constexpr uint32_t kRequestCANFrame = 0x30021;
    static constexpr uint32_t kReadCANFrame = 0x30022;
    static constexpr uint32_t kSendLSSFrame = 0x30030;
    static constexpr uint32_t kReadLSSFrame = 0x30031;
    static constexpr uint32_t kOpcsHistGetRange = 0x30040;
    static constexpr uint32_t kOpcsHistGetRangeResult = 0x30041;

    // The device's answer to a ReadObject of an object longer than 4 bytes.
    static constexpr uint32_t kSegmentedTransferRequired = 0x0F00FFC2;
    // The most element ids one history request describes.
    static constexpr uint16_t kMaxHistElements = 254;

    CGatewayLumo2ToZeltoSerialV2();

    std::unique_ptr<CGateway> Clone() const override;

protected:
    bool Translate(CCommandRoot& command, const STarget& target) override;

private:
    bool ReadObject(CCommandRoot& command, const STarget& target);
    bool SendNMTService(CCommandRoot& command, const STarget& target);
    bool OpcsHistGetRange(CCommandRoot& command, const STarget& target);
    bool OpcsHistGetRangeResult(CCommandRoot& command, const STarget& target);
};
