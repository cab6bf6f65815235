/*
 * Serves ten EtherCAT command ids of a Kora3 drive from a constant table that pairs each id with a
 * handler of CKora3DriveHandlers. DispatchCommand hands the table to the inherited DispatchRows,
 * which takes the gateway lock, looks up the row, runs its handler on this gateway and unlocks.
 * The table is fixed at compile time, so the gateway adds no state of its own here.
 */
#include "family_gateways/kora3/GatewayDrive3ToKora3.h"

#include "core/command/CommandRoot.h"
#include "core/command/KmxCommandIds.h"
#include "device/DeviceCommandSetManager.h"

#include <iterator>

namespace
{
constexpr const char* kProducerName = "GatewayDrive3ToKora3";

using H = CKora3DriveHandlers;
using namespace KmxCommandId::EtherCat;

// "getEsmState" and "readVendorId" are not served by any level of the Kora3 chain.
constexpr H::SRow kRows[] = {
    {kReadEscRegister, &H::ReadEscRegister},
    {kWriteEscRegister, &H::WriteEscRegister},
    {kInitESM, &H::InitEsm},
    {kChangeESMState, &H::ChangeEsmState},
    {kReadApplicationLayerStatus, &H::ReadApplicationLayerStatus},
    {kReadApplicationLayerStatusCode, &H::ReadApplicationLayerStatusCode},
    {kReadSoftwareVersion, &H::ReadSoftwareVersion},
    {kReadHardwareVersion, &H::ReadHardwareVersion},
    {kReadApplicationNumber, &H::ReadApplicationNumber},
    {kReadApplicationVersion, &H::ReadApplicationVersion},
};
static_assert(H::Table::IsStrictlyAscending(kRows), "the table must be in ascending id order without repeats");
// Adding or removing a row means changing this count too, which catches a row lost by accident.
static_assert(std::size(kRows) == 10, "the Kora3 Drive 3 table serves 10 ids");
}

CGatewayDrive3ToKora3::CGatewayDrive3ToKora3()
{
    StampProducer(kProducerName);
}

std::unique_ptr<CGateway> CGatewayDrive3ToKora3::Clone() const
{
    return CloneAs<CGatewayDrive3ToKora3>();
}

bool CGatewayDrive3ToKora3::InitErrorHandling()
{
    return StampProducer(kProducerName);
}

std::span<const CKora3DriveHandlers::SRow> CGatewayDrive3ToKora3::Rows()
{
    // The span views a constant array of static storage, so it stays valid after the call.
    return kRows;
}

int CGatewayDrive3ToKora3::DispatchCommand(CCommandRoot* command, CDeviceCommandSetManager* dcsManager,
                                           uint32_t dcsHandle, uintptr_t transactionHandle)
{
    return DispatchRows(kRows, command, dcsManager, dcsHandle, transactionHandle);
}
