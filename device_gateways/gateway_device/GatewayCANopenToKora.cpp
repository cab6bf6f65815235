#include "device_gateways/gateway_device/GatewayCANopenToKora.h"

#include "device/Command_DCS_Kora.h"

namespace
{
using G = CGatewayPStoDCS;

constexpr G::STimeoutObject kTimeoutObjects[] = {{nullptr, "RS232", 0x2005}};

// The Kora device has no LSS commands and no Cleanup Communication, and writes its time-out only
// when its own node id is known.
constexpr G::SFamily kKora = G::KoraNumbering("CGatewayCANopenToKora", G::MakeCommand<CCommand_DCS_Kora>,
                                              {0x11, 0x13, 0x15, 0x10, 0x12, 0x14, 0x16, 0x0E, 0x21, 0x20, 0, 0, 0},
                                              G::ECleanup::None, true, kTimeoutObjects);
}

CGatewayCANopenToKora::CGatewayCANopenToKora()
    : CGatewayPStoDCS(kKora)
{
}

std::unique_ptr<CGateway> CGatewayCANopenToKora::Clone() const
{
    return CloneAs<CGatewayCANopenToKora>();
}
