/*
 * Serves nine ids that concern the device as a whole rather than one axis: its errors, its safe
 * state, and storing or restoring parameters. The rows reuse the handlers of the axis gateway with
 * other arguments, chiefly a fixed message code and an explicit selector in place of an axis.
 * ProcessCommand tries this table first and falls through to the Drive 3 chain for a command still
 * Idle; DispatchCommand stops after the table.
 */
#include "family_gateways/soriv/GatewayControllerToSoriv.h"

#include "core/command/KmxCommandIds.h"
#include "device/DeviceCommandSetManager.h"
#include "family_gateways/soriv/SorivDriveHandlers.h"

#include <iterator>

namespace
{
constexpr const char* kProducerName = "GatewayControllerToSoriv";
// With false the two log lines are the caller's name plus "-Before" or "-After", and the command's
// trace text is not asked for.
constexpr CGatewayDriveToSoriv::SDispatchLog kLog = {"CGatewayControllerToSoriv", false};
// The controller's messages carry 0xE000.
constexpr uint16_t kControllerCode = 0xE000;
// Store and restore: the controller's parameters, and those of the whole device.
constexpr uint8_t kControllerSelector = 2;
// Only the two "All" rows use this selector; the plain store and restore rows stay with the
// controller's own parameters.
constexpr uint8_t kAllSelector = 1;
constexpr uint16_t kEsmPreOperational = 2;

using H = CKora3DriveHandlers;
using S = CSorivDriveHandlers;
using G = CGatewayKMXtoKora3;
using namespace KmxCommandId;

// Over "EtherCAT-CoE" the request for ESM state 2; elsewhere nothing to do.
int GotoSafeState(G& gateway, CCommandRoot& command, const SDcsRoute& route)
{
    CErrorInfo errorInfo;
    // On a route that is not EtherCAT the first operand is already true, so nothing is sent and
    // the command reports success. On EtherCAT the result is that of the state change request.
    const int ok = !G::IsEtherCat(route) || gateway.DcsChangeEsmState(route, kEsmPreOperational, &errorInfo);
    command.SetResult(ok, &errorInfo);
    return ok;
}

// The handlers get false where the axis table passes true, which is what sets the two uses apart.
// Restore and restore-factory are the same call with the same selector.
constexpr H::SRow kRows[] = {
    {ErrorHandling::kClearDeviceErrors,
     [](G& g, CCommandRoot& c, const SDcsRoute& r) { return S::ClearInstanceErrors(g, c, r, false); }},
    {ErrorHandling::kGetNbOfDeviceErrors,
     [](G& g, CCommandRoot& c, const SDcsRoute& r) { return S::CountInstanceMessages(g, c, r, kControllerCode, false); }},
    {ErrorHandling::kGetDeviceErrorCode,
     [](G& g, CCommandRoot& c, const SDcsRoute& r) { return S::GetInstanceErrorCode(g, c, r, kControllerCode, false); }},
    {ErrorHandling::kGotoSafeState, &GotoSafeState},
    {Parameter::kStore,
     [](G& g, CCommandRoot& c, const SDcsRoute& r) { return S::StoreAt(g, c, r, true, kControllerSelector); }},
    {Parameter::kRestore,
     [](G& g, CCommandRoot& c, const SDcsRoute& r) { return S::StoreAt(g, c, r, false, kControllerSelector); }},
    {Parameter::kRestoreFactory,
     [](G& g, CCommandRoot& c, const SDcsRoute& r) { return S::StoreAt(g, c, r, false, kControllerSelector); }},
    {Parameter::kStoreAll, [](G& g, CCommandRoot& c, const SDcsRoute& r) { return S::StoreAt(g, c, r, true, kAllSelector); }},
    {Parameter::kRestoreAll,
     [](G& g, CCommandRoot& c, const SDcsRoute& r) { return S::StoreAt(g, c, r, false, kAllSelector); }},
};
static_assert(H::Table::IsStrictlyAscending(kRows), "the table must be in ascending id order without repeats");
// The count has to be updated together with the rows, or the build stops.
static_assert(std::size(kRows) == 9, "the Soriv Controller table serves 9 ids");
}

CGatewayControllerToSoriv::CGatewayControllerToSoriv()
{
    // Runs after the Drive, Drive 2 and Drive 3 constructors have stamped theirs, so the most
    // derived name is the last one set.
    StampProducer(kProducerName);
}

std::unique_ptr<CGateway> CGatewayControllerToSoriv::Clone() const
{
    return CloneAs<CGatewayControllerToSoriv>();
}

bool CGatewayControllerToSoriv::InitErrorHandling()
{
    return StampProducer(kProducerName);
}

std::span<const CKora3DriveHandlers::SRow> CGatewayControllerToSoriv::Rows()
{
    return kRows;
}

int CGatewayControllerToSoriv::ProcessCommand(CCommandRoot* command, CLayerManagerBase* lowerLayer,
                                              uint32_t lowerLayerHandle, uintptr_t transactionHandle)
{
    // The own table must run before the chain, because the drive table also has rows for these ids
    // and would serve them for an addressed axis or with other arguments.
    return ServeBeforeChain(kRows, kLog, command, lowerLayer, lowerLayerHandle, transactionHandle);
}

int CGatewayControllerToSoriv::DispatchCommand(CCommandRoot* command, CDeviceCommandSetManager* dcsManager,
                                               uint32_t dcsHandle, uintptr_t transactionHandle)
{
    return DispatchRows(kRows, command, dcsManager, dcsHandle, transactionHandle, &kLog);
}
