/*
 * Binds seven error, safe-state and parameter ids to handlers that work on the single axis a
 * command addresses. ProcessCommand offers a command to this table first and lets the inherited
 * chain have it only if it is still Idle afterwards, while DispatchCommand runs the table alone.
 * The rows are lambdas without captures that fix the arguments of handlers shared with the
 * controller gateway, so the table is a compile-time constant and the class adds no state of its
 * own.
 */
#include "family_gateways/soriv/GatewayAxisToSoriv.h"

#include "core/command/KmxCommandIds.h"
#include "device/DeviceCommandSetManager.h"
#include "family_gateways/soriv/SorivDriveHandlers.h"

#include <iterator>

namespace
{
constexpr const char* kProducerName = "GatewayAxisToSoriv";
// With true the log lines come from the command's own GetTraceText, not from the fixed "-Before"
// and "-After" texts.
constexpr CGatewayDriveToSoriv::SDispatchLog kLog = {"CGatewayAxisToSoriv", true};
// Axis n's messages carry 0xE000 + n.
constexpr uint16_t kAxisCodeBase = 0xE001;

using H = CKora3DriveHandlers;
using S = CSorivDriveHandlers;
using G = CGatewayKMXtoKora3;
using namespace KmxCommandId;

// The axis disabled; no EtherCAT state change for one axis.
int GotoSafeState(G& gateway, CCommandRoot& command, const SDcsRoute& route)
{
    // The cast holds because DispatchRows passes itself as the gateway; running this row with a
    // gateway outside the Soriv family would break it.
    auto& soriv = static_cast<CGatewayKMXtoSoriv&>(gateway);
    CErrorInfo errorInfo;
    uint16_t axis = 0;
    // The axis is resolved first, and GetAxisId answers false for axis 0, so without a usable axis
    // no controlword is touched.
    const int ok = soriv.GetAxisId(&command, &axis, &errorInfo) && soriv.SetAxisDisableState(route, axis, &errorInfo);
    command.SetResult(ok, &errorInfo);
    return ok;
}

// Restore and restore-factory make the same call, so a change to one usually has to be made to the
// other.
constexpr H::SRow kRows[] = {
    {ErrorHandling::kClearDeviceErrors,
     [](G& g, CCommandRoot& c, const SDcsRoute& r) { return S::ClearInstanceErrors(g, c, r, true); }},
    {ErrorHandling::kGetNbOfDeviceErrors,
     [](G& g, CCommandRoot& c, const SDcsRoute& r) { return S::CountInstanceMessages(g, c, r, kAxisCodeBase, true); }},
    {ErrorHandling::kGetDeviceErrorCode,
     [](G& g, CCommandRoot& c, const SDcsRoute& r) { return S::GetInstanceErrorCode(g, c, r, kAxisCodeBase, true); }},
    {ErrorHandling::kGotoSafeState, &GotoSafeState},
    {Parameter::kStore, [](G& g, CCommandRoot& c, const SDcsRoute& r) { return S::StoreAtAxis(g, c, r, true); }},
    {Parameter::kRestore, [](G& g, CCommandRoot& c, const SDcsRoute& r) { return S::StoreAtAxis(g, c, r, false); }},
    {Parameter::kRestoreFactory,
     [](G& g, CCommandRoot& c, const SDcsRoute& r) { return S::StoreAtAxis(g, c, r, false); }},
};
static_assert(H::Table::IsStrictlyAscending(kRows), "the table must be in ascending id order without repeats");
// Adding or removing a row also means changing this count.
static_assert(std::size(kRows) == 7, "the Soriv Axis table serves 7 ids");
}

CGatewayAxisToSoriv::CGatewayAxisToSoriv()
{
    // The base constructors have already stamped their own names, so this stamp must come last.
    StampProducer(kProducerName);
}

std::unique_ptr<CGateway> CGatewayAxisToSoriv::Clone() const
{
    return CloneAs<CGatewayAxisToSoriv>();
}

bool CGatewayAxisToSoriv::InitErrorHandling()
{
    return StampProducer(kProducerName);
}

std::span<const CKora3DriveHandlers::SRow> CGatewayAxisToSoriv::Rows()
{
    return kRows;
}

int CGatewayAxisToSoriv::ProcessCommand(CCommandRoot* command, CLayerManagerBase* lowerLayer,
                                        uint32_t lowerLayerHandle, uintptr_t transactionHandle)
{
    return ServeBeforeChain(kRows, kLog, command, lowerLayer, lowerLayerHandle, transactionHandle);
}

int CGatewayAxisToSoriv::DispatchCommand(CCommandRoot* command, CDeviceCommandSetManager* dcsManager,
                                         uint32_t dcsHandle, uintptr_t transactionHandle)
{
    return DispatchRows(kRows, command, dcsManager, dcsHandle, transactionHandle, &kLog);
}
