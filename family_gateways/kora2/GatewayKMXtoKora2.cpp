#include "family_gateways/kora2/GatewayKMXtoKora2.h"

#include "device/Command_DCS_Kora2.h"

namespace
{
// The Kora2 device commands are the layout's numbers in family 2.
constexpr uint32_t kKora2IdBase = 0x20000;

std::unique_ptr<CCommand_DCS> MakeKora2Command(uint32_t commandId)
{
    return std::make_unique<CCommand_DCS_Kora2>(commandId);
}
}

CGatewayKMXtoKora2::CGatewayKMXtoKora2() : CGatewayKMXtoKoraFamily(MakeKora2Command, kKora2IdBase, kStateTimeout)
{
}
