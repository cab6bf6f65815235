#include "device_gateways/gateway_device/GatewayCANopenToKora2.h"

#include "device/Command_DCS_Kora2.h"

namespace
{
using G = CGatewayPStoDCS;

constexpr G::STimeoutObject kTimeoutObjects[] = {{nullptr, "RS232", 0x2005}, {nullptr, "USB", 0x2006}};

constexpr G::SFamily kKora2 = {
    .className = "CGatewayCANopenToKora2",
    .makeCommand = G::MakeCommand<CCommand_DCS_Kora2>,
    .commandIds = {0x20011, 0x20013, 0x20015, 0x20010, 0x20012, 0x20014, 0x20016, 0x2000E, 0x20021, 0x20020, 0,
                   0x20030, 0x20031},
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
    .cleanup = G::ECleanup::CheckFirst,
    .plainTrace = false,
    .timeoutNeedsOwnNodeId = false,
    .timeoutObjects = kTimeoutObjects,
};
}

CGatewayCANopenToKora2::CGatewayCANopenToKora2()
    : CGatewayPStoDCS(kKora2)
{
}

std::unique_ptr<CGateway> CGatewayCANopenToKora2::Clone() const
{
    return CloneAs<CGatewayCANopenToKora2>();
}
