// Fuzz target: the CANopen device gateways of the Brel, Prax2, Torv and Vinto families (second
// numbering, node from "NodeId") and of the Kora2 family (Kora numbering, node in the commands),
// one table, on the SDO server of CanSdoFuzzRoute.h whose answers the input damages. The input
// picks the gateway and the object's size; each run reads the object (expedited, then segmented
// to its end) and writes it (expedited, then segmented in segments of the sizes the input gives).
// A read that succeeds returns only bytes the server sent and counts what it returns, a write
// that succeeds was acknowledged, and once the server turns honest an upload succeeds.
#include "core/platform/DvxClock.h"
#include "device/Command_DCS_Brel.h"
#include "device/Command_DCS_Kora2.h"
#include "device/Command_DCS_Torv.h"
#include "device/Command_DCS_Vinto.h"
#include "device_gateways/canopen/GatewayBrelToCANopen.h"
#include "device_gateways/canopen/GatewayKora2ToCANopen.h"
#include "device_gateways/canopen/GatewayPrax2ToCANopen.h"
#include "device_gateways/canopen/GatewayTorvToCANopen.h"
#include "device_gateways/canopen/GatewayVintoToCANopen.h"
#include "tests/fuzz/CanSdoFuzzRoute.h"

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>

namespace
{
using namespace CanSdoFuzz;

struct SGateway
{
    std::unique_ptr<CGateway> (*make)();
    uint32_t family;
    bool secondNumbering;
    void (*read)(CRoute&, CGateway&, uint32_t, bool);
    void (*write)(CRoute&, CGateway&, CFuzzInput&, uint32_t, bool);
};

template <class TGateway> std::unique_ptr<CGateway> Make()
{
    return std::make_unique<TGateway>();
}

template <class TGateway, class TCommand> constexpr SGateway Row(uint32_t family, bool secondNumbering)
{
    return {&Make<TGateway>, family, secondNumbering, &RunNumberedRead<TCommand>, &RunNumberedWrite<TCommand>};
}

const SGateway kGateways[] = {
    Row<CGatewayBrelToCANopen, CCommand_DCS_Brel>(0x90000, true),
    Row<CGatewayPrax2ToCANopen, CCommand_DCS_Brel>(0x90000, true),
    Row<CGatewayTorvToCANopen, CCommand_DCS_Torv>(0x80000, true),
    Row<CGatewayVintoToCANopen, CCommand_DCS_Vinto>(0x80000, true),
    Row<CGatewayKora2ToCANopen, CCommand_DCS_Kora>(0x20000, false),
};
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CDvxManualClock clock;
    CDvxClock::Replace(&clock);
    {
        CFuzzInput input(data, size);
        const SGateway& row = kGateways[input.Next() % std::size(kGateways)];
        CRoute route(input, 1 + input.Next() % 24);
        const std::unique_ptr<CGateway> gateway = row.make();
        if (row.secondNumbering)
        {
            SetNodeId(*gateway, "NodeId");
        }
        row.read(route, *gateway, row.family, row.secondNumbering);
        row.write(route, *gateway, input, row.family, row.secondNumbering);
        route.CheckNextCallWorks();
    }
    CDvxClock::Replace(nullptr);
    return 0;
}
