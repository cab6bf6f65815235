// Fuzz target: the readers of SDO answers on the CANopen route, the CANopen gateway and the device
// gateways above it (Kora4's, Kora's, Lumo's with its own toggle, Lumo2's with its network
// indication), on a CAN port in memory. An honest SDO server of one object answers every request;
// the input picks the reader, the object and, answer by answer, a damage. Every call ends (a
// manual clock runs the time-outs at once); a command that succeeds returns as data only a run of
// bytes of one frame the server sent, and a segment read counts the bytes it returns (also when it
// hands on an object the server sent whole in answer to the initiate). A download that succeeds
// was acknowledged, an abort code returned is one the server sent, and once the server turns
// honest an upload succeeds.
#include "core/platform/DvxClock.h"
#include "device/Command_DCS_Kora.h"
#include "device/Command_DCS_Kora4.h"
#include "device/Command_DCS_Lumo.h"
#include "device/Command_DCS_Lumo2.h"
#include "device_gateways/canopen/GatewayKora4ToCANopen.h"
#include "device_gateways/canopen/GatewayKoraToCANopen.h"
#include "device_gateways/canopen/GatewayLumo2ToCANopen.h"
#include "device_gateways/canopen/GatewayLumoToCANopen.h"
#include "protocol/Command_PS_CANopen.h"
#include "tests/fuzz/CanSdoFuzzRoute.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace
{
using namespace CanSdoFuzz;

// The CANopen gateway's own commands: an upload to its end, a download of a few segments, a
// network indication.
void RunProtocolStack(CRoute& route, CFuzzInput& input)
{
    C upload(C::kInitiateSdoUpload);
    Set<uint32_t>(upload, 0, 0x600u + kNode);
    Set<uint32_t>(upload, 1, 0x580u + kNode);
    Set<uint16_t>(upload, 2, kIndex);
    Set<uint8_t>(upload, 3, kSubIndex);
    const bool started = route.Run(upload, nullptr, -1);
    if (started && Returned<uint32_t>(upload, 7) == 0)
    {
        FuzzCheck(route.m_stack.m_port.IsFromAnswers(ReturnBytes(upload, 6)),
                  "an upload returns bytes the server did not send");
    }
    bool toggle = false;
    for (int step = 0; started && Returned<uint32_t>(upload, 7) == 0 && Returned<uint32_t>(upload, 1) == 0 &&
                       step < kMostSteps;
         ++step)
    {
        C segment(C::kUploadSdoSegment);
        Set<uint32_t>(segment, 0, 0x600u + kNode);
        Set<uint32_t>(segment, 1, 0x580u + kNode);
        Set<uint32_t>(segment, 2, toggle ? 1 : 0);
        const bool ok = route.Run(segment, nullptr, -1);
        if (ok && Returned<uint32_t>(segment, 5) == 0)
        {
            FuzzCheck(route.m_stack.m_port.IsFromAnswers(ReturnBytes(segment, 4)),
                      "a segment returns bytes the server did not send");
        }
        if (!ok || Returned<uint32_t>(segment, 3) != 0)
        {
            break;
        }
        toggle = !toggle;
    }
    C download(C::kInitiateSdoDownload);
    Set<uint32_t>(download, 0, 0x600u + kNode);
    Set<uint32_t>(download, 1, 0x580u + kNode);
    Set<uint32_t>(download, 2, 0);
    Set<uint32_t>(download, 3, 1);
    Set<uint16_t>(download, 5, kIndex);
    Set<uint8_t>(download, 6, kSubIndex);
    const Bytes size = {20, 0, 0, 0};
    download.SetParameterData(7, size.data(), static_cast<uint32_t>(size.size()));
    if (route.Run(download, nullptr, -1))
    {
        for (int step = 0; step < 3; ++step)
        {
            C segment(C::kDownloadSdoSegment);
            Set<uint32_t>(segment, 0, 0x600u + kNode);
            Set<uint32_t>(segment, 1, 0x580u + kNode);
            Set<uint32_t>(segment, 2, step % 2);
            Set<uint32_t>(segment, 4, step == 2 ? 1 : 0);
            const Bytes data(7, input.Next());
            segment.SetParameterData(5, data.data(), static_cast<uint32_t>(data.size()));
            if (!route.Run(segment, nullptr, -1))
            {
                break;
            }
        }
    }
    C indication(C::kNetworkIndication);
    Set<uint32_t>(indication, 0, 0x600u + kNode);
    Set<uint32_t>(indication, 1, 0x580u + kNode);
    Set<uint16_t>(indication, 2, 2);
    Set<uint8_t>(indication, 3, 9);
    if (route.Run(indication, nullptr, -1) && Returned<uint32_t>(indication, 3) == 0)
    {
        FuzzCheck(Returned<uint16_t>(indication, 1) == 2 && Returned<uint8_t>(indication, 2) == 9,
                  "a network indication answered for another target");
    }
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CDvxManualClock clock;
    CDvxClock::Replace(&clock);
    {
        CFuzzInput input(data, size);
        const uint8_t reader = input.Next();
        CRoute route(input, 1 + input.Next() % 24);
        switch (reader % 5)
        {
        case 0:
            RunProtocolStack(route, input);
            break;
        case 1: {
            CGatewayKora4ToCANopen gateway;
            SetNodeId(gateway, "NodeId");
            RunNumberedRead<CCommand_DCS_Kora4>(route, gateway, 0x70000, true);
            break;
        }
        case 2: {
            CGatewayKoraToCANopen gateway;
            RunNumberedRead<CCommand_DCS_Kora>(route, gateway, 0x00000, false);
            break;
        }
        case 3: {
            // Lumo keeps the toggle itself.
            CGatewayLumoToCANopen gateway;
            RunDeviceRead<CCommand_DCS_Lumo>(
                route, gateway, 0x10000, false,
                [](CCommandRoot& command) {
                    Set<uint16_t>(command, 1, kIndex);
                    Set<uint8_t>(command, 2, kSubIndex);
                    Set<uint8_t>(command, 3, kNode);
                },
                1, 2, [](CCommandRoot&, bool) {},
                [](const CCommandRoot& command) { return (Returned<uint8_t>(command, 1) & 0x80) != 0; },
                [](const CCommandRoot& command) { return Returned<uint8_t>(command, 1) & 0x7Fu; });
            break;
        }
        default: {
            // Lumo2 routes each transfer with a network indication first.
            CGatewayLumo2ToCANopen gateway;
            SetNodeId(gateway, "NodeId");
            RunDeviceRead<CCommand_DCS_Lumo2>(
                route, gateway, 0x30000, false,
                [](CCommandRoot& command) {
                    Set<uint16_t>(command, 0, 2);
                    Set<uint8_t>(command, 1, 9);
                    Set<uint16_t>(command, 2, kIndex);
                    Set<uint8_t>(command, 3, kSubIndex);
                },
                1, 3,
                [](CCommandRoot& command, bool toggle) { Set<uint8_t>(command, 0, toggle ? 1 : 0); },
                [](const CCommandRoot& command) { return (Returned<uint8_t>(command, 2) & 0x02) != 0; },
                [](const CCommandRoot& command) { return uint32_t{Returned<uint8_t>(command, 1)}; });
            break;
        }
        }
        route.CheckNextCallWorks();
    }
    CDvxClock::Replace(nullptr);
    return 0;
}
