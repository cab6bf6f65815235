/*
 * Describes the Kora4 device to the base gateway as one constant table, which the constructor
 * passes on; the base class reads its layouts, sizes and switches while it serves commands.
 */
#include "device_gateways/gateway_device/GatewayCANopenToKora4.h"

#include "device/Command_DCS_Kora4.h"

namespace
{
using G = CGatewayPStoDCS;

constexpr G::STimeoutObject kTimeoutObjects[] = {{nullptr, "RS232", 0x2005}, {nullptr, "USB", 0x2006}};

// A zero id means the device has no command for that role: the constructor makes no object for it.
// Neither layout holds a node or a prefix, so the object index is input 0.
constexpr G::SFamily kKora4 = {
    .className = "CGatewayCANopenToKora4",
    .makeCommand = G::MakeCommand<CCommand_DCS_Kora4>,
    .commandIds = {0x70013, 0x70014, 0x70015, 0x70010, 0x70011, 0x70012, 0x70016, 0x70020, 0, 0, 0, 0, 0},
    .objectLayout = {false, G::ENodeAt::None, 0},
    .abortLayout = {false, G::ENodeAt::None, 0},
    .prefix = G::EPrefix::None,
    .checkedCobId = false,
    .nodeInLayerParameter = true,
    .sizedObjectCommands = true,
    .nmtValueSize = 2,
    .segmentProtocol = G::ESegmentProtocol::Kora4,
    .deviceSegmentSize = 255,
    .downloadChecksMode = true,
    .uploadFallback = G::EUploadFallback::UnlessSdoProtocolError,
    .uploadReportsSize = false,
    .segmentedRequiredOpensUpload = false,
    .cleanup = G::ECleanup::ResetFirst,
    .plainTrace = true,
    .timeoutNeedsOwnNodeId = false,
    .timeoutObjects = kTimeoutObjects,
};
}

CGatewayCANopenToKora4::CGatewayCANopenToKora4()
    : CGatewayPStoDCS(kKora4)
{
}

std::unique_ptr<CGateway> CGatewayCANopenToKora4::Clone() const
{
    return CloneAs<CGatewayCANopenToKora4>();
}
