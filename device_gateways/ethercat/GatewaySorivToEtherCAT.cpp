/*
 * Defines the Soriv gateway through two constant records, one for the family and one for its file
 * commands, plus a constructor and Clone. The inherited code does the work and reads its ids,
 * names and options from these records.
 */
#include "device_gateways/ethercat/GatewaySorivToEtherCAT.h"

#include "device_gateways/ethercat/SorivEtherCatStateMachine.h"

namespace
{
// The file commands; one trace name serves both requests of a kind.
constexpr SEtherCatFoeTraits kSorivFiles = {
    .readFile = 0x60040,
    .writeFile = 0x60041,
    .initiateSegmentedWriteFile = 0x60042,
    .initiateSegmentedReadFile = 0x60043,
    .segmentWriteFile = 0x60044,
    .segmentReadFile = 0x60045,
    .readRequestName = "FoE - ReadRequest",
    .writeRequestName = "FoE - ReadRequest",
    .receiveAckName = "FoE - AckWrite",
    .sendAckName = "FoE - AckWrite",
    .receiveDataName = "FoE - DataRequest",
    .sendDataName = "FoE - DataRequest",
    .minimumRequestLength = 0,
    .minimumAckLength = 0,
};

// Must outlive the gateways, since the base refers to it without copying. Base 0x60000 puts the
// inherited commands at 0x60010 to 0x60031, below the file commands, which start at 0x60040, so no
// id is used twice.
constexpr SEtherCatFixedMailboxFamily kSoriv = {
    .device =
        {
            .className = "CGatewaySorivToEtherCAT",
            .producerName = "GatewaySorivToEtherCAT",
            .traits =
                {
                    .gatewayClass = EEtherCatGatewayClass::Soriv,
                    .checkLevelName = "GatewaySorivToEtherCAT",
                    .minimumMailboxLength = 0,
                    .beginLineFeed = true,
                    .completeAccess = true,
                },
            .journaledUnlock = true,
            .files = &kSorivFiles,
        },
    .commandBase = 0x60000,
    .makeStateMachine = []() -> std::unique_ptr<CEtherCatStateMachine> {
        // Each call makes a new machine owned by the caller, so gateways share none.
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
