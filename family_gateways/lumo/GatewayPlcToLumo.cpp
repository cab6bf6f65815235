/*
 * Serves PLC commands from a table built at compile time, in which each row ties a command id to a
 * list of objects or to a handler of the base class. The rows of this family are merged with
 * shared ones, and ProcessCommand passes the result to the base, which searches it and runs the
 * matching row.
 */
#include "family_gateways/lumo/GatewayPlcToLumo.h"

#include "core/command/KmxCommandIds.h"
#include "family_gateways/lumo/LumoObjects.h"

#include <iterator>

namespace
{
constexpr const char* kClassName = "CGatewayPlcToLumo";
constexpr const char* kProducerName = "GatewayPlcToLumo";

using namespace LumoObjects;
using G = CGatewayKMXtoLumo;

// Writing 0 to sub-index 0 of 0x1003 clears the CANopen error history. The value is a constant, so
// the row uses no command input.
constexpr Object kClearErrorHistory[] = {Constant(0x1003, 0, 1, 0)};
constexpr Object kVendorId[] = {{0x1018, 1, 4}};
constexpr Object kProductCode[] = {{0x1018, 2, 4}};
constexpr Object kRevisionNumber[] = {{0x1018, 3, 4}};
constexpr Object kSerialNumber[] = {{0x1018, 4, 4}};
// The same object that WriteNodeId writes.
constexpr Object kNodeId[] = {{0x5000, 0, 1}};

using namespace KmxCommandId;

// The ids of this family beside the shared rows; the table joins them in ascending id order.
constexpr Row kOwnRows[] = {
    // Set 0x5 ErrorHandling
    Writes(ErrorHandling::kClearDeviceErrors, kClearErrorHistory),
    {ErrorHandling::kGetDeviceErrorCode, &G::GetDeviceErrorCodeAfterFirst},
    {ErrorHandling::kGotoSafeState, &G::GotoSafeStateWithoutTransfer},
    // Set 0xD Scanning
    Reads(Scanning::kReadVendorId, kVendorId),
    Reads(Scanning::kReadDeviceType, kDeviceType),
    {Scanning::kReadDeviceName, &G::ReadDeviceName},
    Reads(Scanning::kReadProductCode, kProductCode),
    Reads(Scanning::kReadRevisionNumber, kRevisionNumber),
    Reads(Scanning::kReadSerialNumber, kSerialNumber),
    Reads(Scanning::kReadNodeId, kNodeId),
    {Scanning::kWriteNodeId, &G::WriteNodeId},
    {Scanning::kStore, &G::Store},
    {Scanning::kResetDevice, &G::ResetDeviceHandler},
    {Scanning::kWaitForReboot, &G::WaitForRebootHandler},
};
constexpr auto kRows = TDriveTableRows<Row>::Join(kOwnRows, kSharedRows);
// FindRow searches by halving, so a misplaced row could become unreachable.
static_assert(IsStrictlyAscending<Row>(kRows), "the table must be in ascending id order without repeats");
// Adding or removing a row, shared ones included, means changing this count too.
static_assert(std::size(kRows) == 34, "the Lumo PLC table serves 34 ids");
}

CGatewayPlcToLumo::CGatewayPlcToLumo() : CGatewayKMXtoLumo(true)
{
    StampProducer(kProducerName);
}

std::unique_ptr<CGateway> CGatewayPlcToLumo::Clone() const
{
    return CloneAs<CGatewayPlcToLumo>();
}

bool CGatewayPlcToLumo::InitErrorHandling()
{
    return StampProducer(kProducerName);
}

int CGatewayPlcToLumo::ProcessCommand(CCommandRoot* command, CLayerManagerBase* lowerLayer,
                                      uint32_t lowerLayerHandle, uintptr_t transactionHandle)
{
    return ProcessWithTable(command, lowerLayer, lowerLayerHandle, transactionHandle, kClassName, kRows);
}

std::span<const CGatewayKMXtoLumo::SRow> CGatewayPlcToLumo::Rows()
{
    // The table has static storage, so the returned span stays valid.
    return kRows;
}
