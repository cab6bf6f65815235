#include "protocol/GatewayInfoteamSerialToRS232.h"

#include "protocol/Command_I_RS232.h"

namespace
{
constexpr uint32_t kWriteData = 1;
constexpr uint32_t kReadData = 2;
}

CGatewayInfoteamSerialToRS232::CGatewayInfoteamSerialToRS232()
    : CTransportBoundGateway(std::make_unique<CCommand_I_RS232>(kWriteData),
                             std::make_unique<CCommand_I_RS232>(kReadData), "GatewayInfoteamSerialToRS232")
{
}

std::unique_ptr<CGateway> CGatewayInfoteamSerialToRS232::Clone() const
{
    return CloneAs<CGatewayInfoteamSerialToRS232>();
}
