/*
 * Sets up the base gateway with the Kora2 family table of command ids and time-out objects; the
 * transfers themselves run in the base class.
 */
#include "device_gateways/gateway_device/GatewayCANopenToKora2.h"

#include "device/Command_DCS_Kora2.h"

namespace
{
using G = CGatewayPStoDCS;

// An interface other than these two matches no row, and SetTimeout then returns false.
constexpr G::STimeoutObject kTimeoutObjects[] = {{nullptr, "RS232", 0x2005}, {nullptr, "USB", 0x2006}};

constexpr G::SFamily kKora2 = G::KoraNumbering(
    "CGatewayCANopenToKora2", G::MakeCommand<CCommand_DCS_Kora2>,
    {0x20011, 0x20013, 0x20015, 0x20010, 0x20012, 0x20014, 0x20016, 0x2000E, 0x20021, 0x20020, 0, 0x20030, 0x20031},
    G::ECleanup::CheckFirst, false, kTimeoutObjects);
}

CGatewayCANopenToKora2::CGatewayCANopenToKora2()
    : CGatewayPStoDCS(kKora2)
{
}

std::unique_ptr<CGateway> CGatewayCANopenToKora2::Clone() const
{
    return CloneAs<CGatewayCANopenToKora2>();
}
