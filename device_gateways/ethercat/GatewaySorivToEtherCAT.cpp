#include "device_gateways/ethercat/GatewaySorivToEtherCAT.h"

#include "device_gateways/ethercat/SorivEtherCatStateMachine.h"

namespace
{
constexpr SEtherCatFixedMailboxFamily kSoriv = {
    .commandBase = 0x60000,
    .className = "CGatewaySorivToEtherCAT",
    .producerName = "GatewaySorivToEtherCAT",
    .traits =
        {
            .gatewayClass = EEtherCatGatewayClass::Soriv,
            .checkLevelName = "GatewaySorivToEtherCAT",
            .minimumMailboxLength = 0,
            .acceptEarlyLastSegment = false,
            .beginLineFeed = true,
            .completeAccess = true,
        },
    .journaledUnlock = true,
    .makeStateMachine = []() -> std::unique_ptr<CEtherCatStateMachine> {
        return std::make_unique<CSorivEtherCatStateMachine>();
    },
};
}

CGatewaySorivToEtherCAT::CGatewaySorivToEtherCAT() : CGatewayEtherCatFixedMailbox(kSoriv)
{
}

std::unique_ptr<CGateway> CGatewaySorivToEtherCAT::Clone() const
{
    return CloneAs<CGatewaySorivToEtherCAT>();
}
