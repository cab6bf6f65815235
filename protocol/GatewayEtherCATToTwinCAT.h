// CGatewayEtherCATToTwinCAT: the "EtherCAT-CoE" gateway on the TwinCAT ADS interface. It holds
// the commands "writeTwinCatFrame" and "readTwinCatFrame" but carries no EtherCAT command: every
// one but the unlock-mailbox service ends with 0x10000010 "Function not supported", and it takes
// no lock.
#pragma once

#include "protocol/GatewayEtherCATToI.h"

#include <memory>

class CGatewayEtherCATToTwinCAT : public CGatewayEtherCATToI
{
public:
    CGatewayEtherCATToTwinCAT();

    std::unique_ptr<CGateway> Clone() const override;
    bool InitErrorHandling() override;
};
