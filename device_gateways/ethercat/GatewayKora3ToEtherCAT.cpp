/*
 * Defines the Kora3 gateway as one constant family record plus a constructor and Clone; the
 * command handling itself is inherited from the fixed-mailbox base.
 */
#include "device_gateways/ethercat/GatewayKora3ToEtherCAT.h"

#include "device_gateways/ethercat/Kora3EtherCatStateMachine.h"

namespace
{
// The base keeps a reference to this record, not a copy, so it must outlive the gateways built on
// it. With base 0x50000, ReadObject answers to 0x50010 and "Change ESM State" to 0x50031.
constexpr SEtherCatFixedMailboxFamily kKora3 = {
    .device =
        {
            .className = "CGatewayKora3ToEtherCAT",
            .producerName = "GatewayKora3ToEtherCAT",
            .traits =
                {
                    .gatewayClass = EEtherCatGatewayClass::Kora3,
                    .checkLevelName = "GatewayKora3ToEtherCAT",
                    .minimumMailboxLength = 0,
                    .beginLineFeed = false,
                    .completeAccess = false,
                },
            .journaledUnlock = false,
            .files = nullptr,
        },
    .commandBase = 0x50000,
    .makeStateMachine = []() -> std::unique_ptr<CEtherCatStateMachine> {
        // No captures, so the lambda converts to the record's plain function pointer.
        return std::make_unique<CKora3EtherCatStateMachine>();
    },
};
}

CGatewayKora3ToEtherCAT::CGatewayKora3ToEtherCAT() : CGatewayEtherCatFixedMailbox(kKora3)
{
}

std::unique_ptr<CGateway> CGatewayKora3ToEtherCAT::Clone() const
{
    return CloneAs<CGatewayKora3ToEtherCAT>();
}
