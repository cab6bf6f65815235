/*
 * Adapts the shared gateway base to Soriv devices by giving it this family's command ids and
 * command type, and adds what a device with several axes needs. GetAxisId finds the axis of a
 * command, MapAxisObject turns an object index into that axis' index, and the state methods pass
 * mapped indexes to the base. Storing and restoring parameters both run through
 * RunParameterCommand, which writes a signature and polls the same object until the device
 * finishes, fails or takes too long.
 */
#include "family_gateways/soriv/GatewayKMXtoSoriv.h"

#include "core/command/CommandRoot.h"
#include "core/command/LayerParameterStack.h"
#include "core/error/ErrorCodes.h"
#include "core/od/CiA402Objects.h"
#include "core/platform/DvxClock.h"
#include "device/Command_DCS_Soriv.h"
#include "device/DeviceCommandSetManager.h"

namespace
{
// Handed to the base constructor together with MakeSorivCommand; the ids and the command class
// belong together and have to be changed together.
constexpr CGatewayKMXtoKora3::SCommandIds kSorivCommandIds = {
    .writeObject = 0x60011,
    .initiateSegmentedWrite = 0x60013,
    .segmentWrite = 0x60015,
    .readObject = 0x60010,
    .initiateSegmentedRead = 0x60012,
    .segmentRead = 0x60014,
    .abortTransfer = 0x60016,
    .writeRegister = 0x60021,
    .readRegister = 0x60020,
    .initEsm = 0x60030,
    .changeEsmState = 0x60031,
};

std::unique_ptr<CCommand_DCS> MakeSorivCommand(uint32_t commandId)
{
    return std::make_unique<CCommand_DCS_Soriv>(commandId);
}

constexpr const char* kAxisId = "AxisId";
constexpr uint32_t kAxisIdSize = 2;

constexpr uint16_t kProfileObjectsFirst = 0x6000;
constexpr uint16_t kProfileObjectsLast = 0x67FF;
// The stride equals the length of the range, so the blocks of neighbouring axes touch without
// overlapping: 0x6000 to 0x67FF for axis 1, 0x6800 to 0x6FFF for axis 2.
constexpr uint32_t kProfileObjectsStride = 0x800;
constexpr uint16_t kMakerObjectsFirst = 0x3000;
constexpr uint16_t kMakerObjectsLast = 0x32FF;
// As above, the stride matches the range: axis 2 starts at 0x3300, right after 0x32FF.
constexpr uint32_t kMakerObjectsStride = 0x300;

constexpr uint16_t kStoreObject = 0x2110;
constexpr uint16_t kRestoreObject = 0x2111;
constexpr uint32_t kSignatureSave = 0x65766173;
constexpr uint32_t kSignatureLoad = 0x64616F6C;
constexpr uint32_t kParameterStackTimeout = 200;
constexpr uint32_t kParameterPollInterval = 10;
constexpr uint32_t kStatusDone = 0x01;
constexpr uint32_t kStatusError = 0x02;
constexpr uint32_t kStatusBusy = 0x04;

// The "AxisId" entry of the command's first layer-4 set, or null.
const CParameterSetEntry* CommandAxisEntry(const CCommandRoot* command)
{
    // A null command yields a null stack, which the loop condition turns into a null answer.
    const CLayerParameterStack* stack = command != nullptr ? command->GetLayerParameterStack() : nullptr;
    for (size_t position = 0; stack != nullptr && position < stack->GetSetCount(); ++position)
    {
        const CLayerParameterSet* set = stack->GetSet(position);
        if (set != nullptr && set->GetLayer() == Layer::Application)
        {
            // The search ends at the first set of this layer even if it has no such entry; later
            // sets are not consulted.
            return set->FindEntry(kAxisId);
        }
    }
    return nullptr;
}
}

CGatewayKMXtoSoriv::CGatewayKMXtoSoriv() : CGatewayKMXtoKora3(MakeSorivCommand, kSorivCommandIds, true)
{
}

bool CGatewayKMXtoSoriv::GetAxisId(const CCommandRoot* command, uint16_t* axis, CErrorInfo* errorInfo) const
{
    uint16_t value = 0;
    const CParameterSetEntry* entry = CommandAxisEntry(command);
    // A missing entry and an empty value are treated alike: both fall back to the gateway's own
    // parameter.
    if (entry != nullptr && !entry->GetValue().empty())
    {
        // A value of another width is no axis number: read as two bytes it would name another axis.
        if (entry->GetValue().size() != kAxisIdSize)
        {
            SetGatewayError(ErrorCode::kBadParameter, errorInfo);
            return false;
        }
        // The low byte comes first, so the bytes 02 00 name axis 2.
        value = static_cast<uint16_t>(entry->GetValue()[0] | (entry->GetValue()[1] << 8));
    }
    else if (!GetParameterValue(kAxisId, &value, kAxisIdSize, nullptr))
    {
        // The lookup above was given no error object, so the error is set here.
        SetGatewayError(ErrorCode::kBadParameter, errorInfo);
        return false;
    }
    // The caller may pass null to learn only whether there is a usable axis.
    if (axis != nullptr)
    {
        *axis = value;
    }
    // Axis 0 counts as no axis, so the answer is false even though *axis has been written.
    return value != 0;
}

bool CGatewayKMXtoSoriv::GetAxisObjectIndex(uint16_t axis, uint16_t index, uint16_t* mapped)
{
    // Kept in 32 bits so that a result beyond 0xFFFF can be detected instead of wrapping.
    uint32_t moved = index;
    if (axis != 0 && index >= kProfileObjectsFirst && index <= kProfileObjectsLast)
    {
        // Axis 1 keeps its index, and 0x6041 becomes 0x6841 for axis 2. The last axis that fits is
        // 20, giving 0xF841; axis 21 would give 0x10041 and is refused.
        moved += kProfileObjectsStride * (axis - 1U);
    }
    else if (axis != 0 && index >= kMakerObjectsFirst && index <= kMakerObjectsLast)
    {
        // For axis 3, 0x3001 becomes 0x3601. Indexes outside both ranges, and any index with axis
        // 0, pass through unchanged.
        moved += kMakerObjectsStride * (axis - 1U);
    }
    // Taken modulo 0x10000 the index would name an object of another kind.
    if (moved > 0xFFFF)
    {
        // *mapped is left as it was, so callers must check the result before using it.
        return false;
    }
    *mapped = static_cast<uint16_t>(moved);
    return true;
}

bool CGatewayKMXtoSoriv::MapAxisObject(uint16_t axis, uint16_t index, uint16_t* mapped, CErrorInfo* errorInfo) const
{
    // Adds an error to the static calculation, so callers can pass a failure straight on to the
    // command.
    if (!GetAxisObjectIndex(axis, index, mapped))
    {
        SetGatewayError(ErrorCode::kBadParameter, errorInfo);
        return false;
    }
    return true;
}

int CGatewayKMXtoSoriv::ReadAxisDeviceState(const SDcsRoute& route, uint16_t axis, uint8_t* state,
                                            CErrorInfo* errorInfo)
{
    uint16_t statusword = 0;
    // An index that cannot be mapped ends the call before anything is read from the device.
    return MapAxisObject(axis, CiA402Object::kStatusword, &statusword, errorInfo) &&
           ReadStateAt(route, statusword, state, errorInfo);
}

int CGatewayKMXtoSoriv::WaitForAxisDeviceState(const SDcsRoute& route, uint16_t axis, uint8_t wanted,
                                               CErrorInfo* errorInfo)
{
    uint16_t statusword = 0;
    return MapAxisObject(axis, CiA402Object::kStatusword, &statusword, errorInfo) &&
           WaitForStateAt(route, statusword, wanted, errorInfo);
}

int CGatewayKMXtoSoriv::SetAxisDisableState(const SDcsRoute& route, uint16_t axis, CErrorInfo* errorInfo)
{
    uint16_t statusword = 0;
    uint16_t controlword = 0;
    // Both indexes are settled before DisableAt runs, so a mapping failure cannot leave the axis
    // halfway through the change.
    return MapAxisObject(axis, CiA402Object::kStatusword, &statusword, errorInfo) &&
           MapAxisObject(axis, CiA402Object::kControlword, &controlword, errorInfo) &&
           DisableAt(route, statusword, controlword, errorInfo);
}

int CGatewayKMXtoSoriv::StoreParameters(const SDcsRoute& route, uint8_t selector, CErrorInfo* errorInfo)
{
    // Differs from the restore below only in object, signature and failure code; the selector says
    // which parameters are meant.
    return RunParameterCommand(route, kStoreObject, selector, kSignatureSave, ErrorCode::kParameterStore, errorInfo);
}

int CGatewayKMXtoSoriv::RestoreDefaultParameters(const SDcsRoute& route, uint8_t selector, CErrorInfo* errorInfo)
{
    return RunParameterCommand(route, kRestoreObject, selector, kSignatureLoad, ErrorCode::kParameterRestore,
                               errorInfo);
}

int CGatewayKMXtoSoriv::RunParameterCommand(const SDcsRoute& route, uint16_t object, uint8_t selector,
                                            uint32_t signature, uint32_t failureCode, CErrorInfo* errorInfo)
{
    // Taken before the settings are read, so the time limit covers the signature write as well as
    // the polling.
    const uint32_t start = CDvxClock::GetTickCount();
    if (route.dcsManager == nullptr)
    {
        return 0;
    }
    uint32_t baudrate = 0;
    uint32_t timeout = 0;
    if (!route.dcsManager->GetProtocolStackSettings(route.dcsHandle, &baudrate, &timeout, errorInfo))
    {
        // Settings that cannot be read could not be put back.
        return 0;
    }
    // A stack timeout of 200 applies to the write and to each poll, at an unchanged baud rate.
    // From here on there must be no return before the old timeout is put back.
    route.dcsManager->SetProtocolStackSettings(route.dcsHandle, baudrate, kParameterStackTimeout, true, nullptr);
    // If the write fails the loop is skipped, and only the settings are restored.
    int ok = WriteObjectUInt32(route, object, selector, signature, errorInfo);
    while (ok)
    {
        uint32_t status = 0;
        if (!DcsReadObject(route, object, selector, &status, sizeof(status), errorInfo))
        {
            ok = 0;
            break;
        }
        // The error bit outweighs the others, and a status that is neither busy nor done also
        // counts as failure. So 0x00, 0x02 and 0x03 end here, while 0x01 means success and 0x04
        // another poll.
        if ((status & kStatusError) != 0 || ((status & kStatusBusy) == 0 && (status & kStatusDone) == 0))
        {
            SetGatewayError(failureCode, errorInfo);
            ok = 0;
            break;
        }
        // Done counts only once busy has cleared: 0x05 keeps polling.
        if ((status & kStatusBusy) == 0)
        {
            break;
        }
        // Measured before the pause, so the limit is judged by the time at which the last status
        // had arrived.
        const uint32_t elapsed = CDvxClock::TicksSince(start);
        CDvxClock::Sleep(kParameterPollInterval);
        // A restore is bounded as a store is: a device that stays busy holds the gateway lock.
        if (elapsed > kParameterTimeout)
        {
            SetGatewayError(ErrorCode::kTimeout, errorInfo);
            // Clearing ok ends the loop through its condition; the other exits use break and
            // likewise reach the restore below.
            ok = 0;
        }
    }
    // Runs on success and failure alike. No error object is passed, so the error set by the loop
    // reaches the caller unchanged.
    route.dcsManager->SetProtocolStackSettings(route.dcsHandle, baudrate, timeout, true, nullptr);
    return ok;
}
