/*
 * Maps device commands to ZeltoSerialV2 requests with one switch on the command id. Nearly every
 * case goes straight to an inherited translator; only the NMT service lays out its request here
 * before handing it on. The translator's result is returned unchanged.
 */
#include "device_gateways/serial_canopen/GatewayKora2ToZeltoSerialV2.h"

#include "device_gateways/serial_canopen/SerialGatewayFields.h"
#include "device_gateways/serial_canopen/SerialOpCodes.h"

using namespace SerialGatewayFields;

namespace
{
using namespace SerialOpCode::Classic;
}

CGatewayKora2ToZeltoSerialV2::CGatewayKora2ToZeltoSerialV2()
    : CGatewayDCStoZeltoSerialV2("CGatewayKora2ToZeltoSerialV2", "GatewayKora2ToZeltoSerialV2", ELogging::Quiet)
{
}

std::unique_ptr<CGateway> CGatewayKora2ToZeltoSerialV2::Clone() const
{
    return CloneAs<CGatewayKora2ToZeltoSerialV2>();
}

bool CGatewayKora2ToZeltoSerialV2::Translate(CCommandRoot& command, const STarget& target)
{
    // The whole id is compared, family part included, so 0x50010 does not match 0x20010 and ends
    // in the default, which returns false without sending anything.
    switch (command.GetCommandId())
    {
    case kSendNMTService:
        return SendNMTService(command, target);
    case kReadObject:
        return KoraReadObject(command, target);
    case kWriteObject:
        return KoraWriteObject(command, target);
    case kInitiateSegmentedRead:
        return KoraInitiateSegmentedRead(command, target);
    case kInitiateSegmentedWrite:
        return KoraInitiateSegmentedWrite(command, target);
    case kSegmentRead:
        return KoraSegmentRead(command, target);
    case kSegmentWrite:
        return KoraSegmentWrite(command, target);
    case kAbortSegmentedTransfer:
        return AbortTransfer(command, target);
    case kSendCANFrame:
        return SendCanFrame(command, target, kOpSendCANFrame, {}, 0);
    case kRequestCANFrame:
    case kReadCANFrame:
        return ReadCanFrame(command, target, kOpRequestCANFrame, {}, 0);
    case kSendLSSFrame:
        return SendLssFrame(command, target, kOpSendLSSFrame, {}, 0);
    case kReadLSSFrame:
        return ReadLssFrame(command, target, kOpReadLSSFrame, {}, 0);
    default:
        return false;
    }
}

bool CGatewayKora2ToZeltoSerialV2::SendNMTService(CCommandRoot& command, const STarget& target)
{
    // Read once and used twice: it goes into the request and also separately to SendNmt.
    const uint16_t commandSpecifier = GetInput<uint16_t>(command, 1);
    std::vector<uint8_t> request;
    // Input 0 comes first, then the specifier, each as two bytes with the low one first: 5 and 1
    // give 05 00 01 00.
    AppendLe(request, GetInput<uint16_t>(command, 0), 2);
    AppendLe(request, commandSpecifier, 2);
    return SendNmt(command, target, kOpSendNMTService, request, commandSpecifier);
}
