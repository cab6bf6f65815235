// Fuzz target: the readers of the answers to SDO downloads (writes) on the CANopen route, on the
// SDO server of CanSdoFuzzRoute.h whose answers the input damages: the CANopen gateway's initiate
// download (expedited of 1 to 4 bytes, or segmented with the size) and download segments, and the
// writes of the device gateways of Kora (node in the commands) and Kora4 (node from "NodeId")
// over it. The input picks the writer, what it writes and, answer by answer, a damage. A write
// that succeeds was acknowledged by the server (the initiate by its specifier and multiplexer, a
// segment by its specifier, and through a device gateway by its toggle), an abort code returned
// is one the server sent, and once the server turns honest an upload succeeds.
#include "core/platform/DvxClock.h"
#include "device/Command_DCS_Kora.h"
#include "device/Command_DCS_Kora4.h"
#include "device_gateways/canopen/GatewayKora4ToCANopen.h"
#include "device_gateways/canopen/GatewayKoraToCANopen.h"
#include "tests/fuzz/CanSdoFuzzRoute.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace
{
using namespace CanSdoFuzz;

void Address(CCommandRoot& command)
{
    Set<uint32_t>(command, 0, 0x600u + kNode);
    Set<uint32_t>(command, 1, 0x580u + kNode);
}

void RunProtocolStack(CRoute& route, CFuzzInput& input)
{
    // Expedited, the size stated or not.
    const uint8_t count = 1 + input.Next() % 4;
    const bool sizeIndicated = input.Next() % 2 == 0;
    C expedited(C::kInitiateSdoDownload);
    Address(expedited);
    Set<uint32_t>(expedited, 2, 1);
    Set<uint32_t>(expedited, 3, sizeIndicated ? 1 : 0);
    Set<uint8_t>(expedited, 4, static_cast<uint8_t>(sizeIndicated ? 4 - count : 0));
    Set<uint16_t>(expedited, 5, kIndex);
    Set<uint8_t>(expedited, 6, kSubIndex);
    const Bytes small(count, input.Next());
    expedited.SetParameterData(7, small.data(), count);
    route.Run(expedited, nullptr, -1);

    // Segmented: the size, then segments of the sizes the input gives with alternating toggles.
    const uint32_t size = 1 + input.Next() % 40;
    C initiate(C::kInitiateSdoDownload);
    Address(initiate);
    Set<uint32_t>(initiate, 2, 0);
    Set<uint32_t>(initiate, 3, 1);
    Set<uint16_t>(initiate, 5, kIndex);
    Set<uint8_t>(initiate, 6, kSubIndex);
    const Bytes sizeBytes = {static_cast<uint8_t>(size), 0, 0, 0};
    initiate.SetParameterData(7, sizeBytes.data(), 4);
    if (!route.Run(initiate, nullptr, -1) || Returned<uint32_t>(initiate, 3) != 0)
    {
        return;
    }
    bool toggle = false;
    for (uint32_t written = 0; written < size;)
    {
        const uint32_t segmentCount = std::min<uint32_t>(size - written, 1 + input.Next() % 7);
        const bool last = written + segmentCount >= size;
        C segment(C::kDownloadSdoSegment);
        Address(segment);
        Set<uint32_t>(segment, 2, toggle ? 1 : 0);
        Set<uint8_t>(segment, 3, static_cast<uint8_t>(7 - segmentCount));
        Set<uint32_t>(segment, 4, last ? 1 : 0);
        const Bytes bytes(segmentCount, input.Next());
        segment.SetParameterData(5, bytes.data(), segmentCount);
        if (!route.Run(segment, nullptr, -1) || Returned<uint32_t>(segment, 2) != 0)
        {
            return;
        }
        written += segmentCount;
        toggle = !toggle;
    }
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CDvxManualClock clock;
    CDvxClock::Replace(&clock);
    {
        CFuzzInput input(data, size);
        const uint8_t writer = input.Next();
        CRoute route(input, 4);
        switch (writer % 3)
        {
        case 0:
            RunProtocolStack(route, input);
            break;
        case 1: {
            CGatewayKoraToCANopen gateway;
            RunNumberedWrite<CCommand_DCS_Kora>(route, gateway, input, 0x00000, false);
            break;
        }
        default: {
            CGatewayKora4ToCANopen gateway;
            SetNodeId(gateway, "NodeId");
            RunNumberedWrite<CCommand_DCS_Kora4>(route, gateway, input, 0x70000, true);
            break;
        }
        }
        route.CheckNextCallWorks();
    }
    CDvxClock::Replace(nullptr);
    return 0;
}
