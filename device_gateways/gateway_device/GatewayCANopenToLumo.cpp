/*
 * Describes the Lumo device to the base gateway as one constant table, which the constructor
 * passes on; the base class does all the work.
 */
#include "device_gateways/gateway_device/GatewayCANopenToLumo.h"

#include "device/Command_DCS_Lumo.h"

namespace
{
using G = CGatewayPStoDCS;

constexpr G::STimeoutObject kTimeoutObjects[] = {{nullptr, "RS232", 0x5005}};

// The two layouts differ. An object command takes port (0), index (1), subIndex (2) and a 1-byte
// node (3); an abort takes a 2-byte node (0), index (1), subIndex (2) and the abort code (3),
// without a port.
constexpr G::SFamily kLumo = {
    .className = "CGatewayCANopenToLumo",
    .makeCommand = G::MakeCommand<CCommand_DCS_Lumo>,
    .commandIds = {0x10011, 0x10013, 0x10015, 0x10010, 0x10012, 0x10014, 0x10016, 0x1000E, 0x10021, 0x10020, 0,
                   0x10030, 0x10031},
    .objectLayout = {true, G::ENodeAt::AfterObject, 1},
    .abortLayout = {false, G::ENodeAt::BeforeObject, 2},
    .prefix = G::EPrefix::PortNumber,
    .checkedCobId = true,
    .nodeInLayerParameter = false,
    .sizedObjectCommands = false,
    .nmtValueSize = 2,
    .segmentProtocol = G::ESegmentProtocol::Lumo,
    .deviceSegmentSize = 63,
    .downloadChecksMode = false,
    .uploadFallback = G::EUploadFallback::Always,
    .uploadReportsSize = true,
    .segmentedRequiredOpensUpload = false,
    .cleanup = G::ECleanup::None,
    .plainTrace = false,
    .timeoutNeedsOwnNodeId = true,
    .timeoutObjects = kTimeoutObjects,
};
}

CGatewayCANopenToLumo::CGatewayCANopenToLumo()
    : CGatewayPStoDCS(kLumo)
{
}

std::unique_ptr<CGateway> CGatewayCANopenToLumo::Clone() const
{
    return CloneAs<CGatewayCANopenToLumo>();
}
