#include "device_gateways/gateway_device/GatewayCANopenToKora.h"

#include "device/Command_DCS_Kora.h"

namespace
{
using G = CGatewayPStoDCS;

constexpr G::STimeoutObject kTimeoutObjects[] = {{nullptr, "RS232", 0x2005}};

constexpr G::SFamily kKora = {
    .className = "CGatewayCANopenToKora",
    .makeCommand = G::MakeCommand<CCommand_DCS_Kora>,
    .commandIds = {0x11, 0x13, 0x15, 0x10, 0x12, 0x14, 0x16, 0x0E, 0x21, 0x20, 0, 0, 0},
    .objectLayout = {false, G::ENodeAt::AfterObject, 1},
    .abortLayout = {false, G::ENodeAt::BeforeObject, 2},
    .prefix = G::EPrefix::None,
    .checkedCobId = false,
    .nodeInLayerParameter = false,
    .sizedObjectCommands = true,
    .nmtValueSize = 2,
    .segmentProtocol = G::ESegmentProtocol::Kora,
    .deviceSegmentSize = 7,
    .downloadChecksMode = true,
    .uploadFallback = G::EUploadFallback::Always,
    .uploadReportsSize = false,
    .segmentedRequiredOpensUpload = false,
    .cleanup = G::ECleanup::None,
    .plainTrace = false,
    .timeoutNeedsOwnNodeId = true,
    .timeoutObjects = kTimeoutObjects,
};
}

CGatewayCANopenToKora::CGatewayCANopenToKora()
    : CGatewayPStoDCS(kKora)
{
}

std::unique_ptr<CGateway> CGatewayCANopenToKora::Clone() const
{
    return CloneAs<CGatewayCANopenToKora>();
}
