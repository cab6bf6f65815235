/*
 * Looks up a command's id in a constant table and runs the matching row while holding the gateway
 * lock. A row either names a handler or lists objects, which RunAxisRow moves to the command's
 * axis before transferring them. DispatchRows is shared with the derived gateways, which pass
 * their own tables and log settings. The gateway also holds the one piece of state here, the
 * diagnosis history, which ReadDiagnosisHistory rebuilds from the device.
 */
#include "family_gateways/soriv/GatewayDriveToSoriv.h"

#include "core/command/CommandRoot.h"
#include "core/command/KmxCommandIds.h"
#include "core/error/ErrorCodes.h"
#include "core/layer/LayerManagerBase.h"
#include "core/log/CommunicationLevel.h"
#include "core/log/Log.h"
#include "core/log/LogMessageLevel.h"
#include "device/DeviceCommandSetManager.h"
#include "family_gateways/DriveTableBlocks.h"
#include "family_gateways/soriv/SorivDriveHandlers.h"

#include <iterator>
#include <new>
#include <vector>

namespace
{
constexpr const char* kProducerName = "GatewayDriveToSoriv";
constexpr int kKmxLogLayerType = 0;

constexpr uint16_t kDiagnosisHistory = 0x10F3;
// Eight bytes of value followed by a two-byte word; the unpacking in ReadDiagnosisHistory depends
// on this split.
constexpr uint32_t kMessageSize = 10;

using H = CKora3DriveHandlers;
using S = CSorivDriveHandlers;
using Row = H::SRow;
using Object = H::SObject;
using T = H::Table;
using L = H::Lists;
using B = TDriveTableBlocks<Row>;

// The objects of the rows without a handler are on the command's axis (the set-points 0x2030,
// 0x2062 and 0x206B lie outside the mapped ranges and are the same for every axis). The homing
// parameters of this family: acceleration, the speeds of the switch and the zero search, home
// offset, current threshold and home position.
constexpr Object kHomingParameter[] = {{0x609A, 0, 4}, {0x6099, 1, 4}, {0x6099, 2, 4},
                                       {0x30B1, 0, 4}, {0x30B2, 0, 2}, {0x30B0, 0, 4}};
// Defining the position writes the same object that ends the homing parameter list, so the two
// commands overwrite each other's value.
constexpr Object kHomePosition[] = {{0x30B0, 0, 4}};

using namespace KmxCommandId;

// The ids of this family beside the shared blocks; the table joins them with the blocks in
// ascending id order. The restore ids all restore the whole device (selector 1), the store ids
// store it.
constexpr Row kOwnRows[] = {
    {CanOpen::kGetObject, &H::GetObject},
    {CanOpen::kSetObject, &H::SetObject},
    {CanOpen::kRestore, &S::Restore},
    {CanOpen::kStore, &S::Store},
    {CanOpen::kRestoreFactory, &S::Restore},
    {CanOpen::kGetCompleteObject, &S::GetCompleteObject},
    {Device::kGetVersion, &S::GetVersion},
    {Device::kGetDeviceType, &S::GetDeviceType},
    {ErrorHandling::kResetDevice, &S::ResetDevice},
    {ErrorHandling::kWaitForReboot, &S::WaitForReboot},
    {ErrorHandling::kClearDeviceErrors, &S::ClearDeviceErrors},
    {ErrorHandling::kGetNbOfDeviceErrors, &S::GetNbOfDeviceErrors},
    {ErrorHandling::kGetDeviceErrorCode, &S::GetDeviceErrorCode},
    {ErrorHandling::kGotoSafeState, &S::GotoSafeState},
    {Firmware::kGetSerialNumber, &S::GetSerialNumber},
    {Firmware::kProgramHardwareInfos, &S::ProgramHardwareInfos},
    T::Writes(OperationMode::kSetOperationMode, L::kOperationMode),
    T::Reads(OperationMode::kGetOperationMode, L::kOperationMode),
    {OperationMode::kFindHome, &S::FindHome},
    T::Reads(OperationMode::kGetHomingParameter, kHomingParameter),
    T::Writes(OperationMode::kSetHomingParameter, kHomingParameter),
    T::Writes(OperationMode::kStopHoming, L::kHalt),
    T::Writes(OperationMode::kDefinePosition, kHomePosition),
    T::Reads(OperationMode::kGetHomingState, L::kHomingState),
    {OperationMode::kMoveToPosition, &S::MoveToPosition},
    {Parameter::kStore, &S::Store},
    {Parameter::kRestore, &S::Restore},
    {Parameter::kRestoreFactory, &S::Restore},
    {Parameter::kStoreAll, &S::Store},
    {Parameter::kRestoreAll, &S::Restore},
    {Scanning::kReadVendorId, &H::ReadVendorId},
    {Scanning::kReadDeviceType, &H::ReadDeviceType},
    {Scanning::kReadDeviceName, &H::ReadDeviceName},
    {Scanning::kReadProductCode, &H::ReadProductCode},
    {Scanning::kReadRevisionNumber, &H::ReadRevisionNumber},
    {Scanning::kReadSerialNumber, &H::ReadSerialNumber},
    {Scanning::kReadStationId, &H::ReadStationId},
    {Scanning::kWriteStationId, &H::WriteStationId},
    {StateMachine::kGetFaultState, &S::GetFaultState},
    {StateMachine::kClearFault, &S::ClearFault},
    {StateMachine::kGetDisableState, &S::GetDisableState},
    {StateMachine::kSetDisableState, &S::SetDisableState},
    {StateMachine::kGetEnableState, &S::GetEnableState},
    {StateMachine::kSetEnableState, &S::SetEnableState},
    {StateMachine::kGetQuickStopState, &S::GetQuickStopState},
    {StateMachine::kSetQuickStopState, &S::SetQuickStopState},
};

// The family's own 46 rows are joined with three blocks of shared rows, which bring the other 19.
// An id may appear in only one of the four sources, since a repeat fails the order check below.
constexpr auto kRows = T::Join(kOwnRows, B::kMotion, B::kSetPoints, B::kProfiles);
static_assert(T::IsStrictlyAscending(kRows), "the table must be in ascending id order without repeats");
static_assert(std::size(kRows) == 65, "the Soriv drive table serves 65 ids");

// Builds one log line, either from the command's trace text or from the caller's name; a nonzero
// isOut marks the line written after the command has run.
void WriteDispatchLine(const CCommandRoot& command, const CGatewayDriveToSoriv::SDispatchLog& log, int isOut)
{
    const CLogMessageLevel& level = GetCommunicationLevel(kKmxLogLayerType);
    // Tested before any text is built, so a disabled log costs no formatting.
    if (!IsLogEnabled(LogTypeInfo, level))
    {
        return;
    }
    CStdStr text;
    if (log.traceText)
    {
        command.GetTraceText(text, log.caller, isOut);
    }
    else
    {
        // For the controller gateway this gives "CGatewayControllerToSoriv-Before" and then
        // "CGatewayControllerToSoriv-After".
        text = CStdStr(log.caller) + (isOut ? "-After" : "-Before");
    }
    Log(LogTypeInfo, level, text);
}
}

// The history is created here, so GetDiagnosisHistory can dereference it on a newly built gateway.
CGatewayDriveToSoriv::CGatewayDriveToSoriv() : m_diagnosisHistory(std::make_unique<CDiagnosisHistory>())
{
    StampProducer(kProducerName);
}

std::unique_ptr<CGateway> CGatewayDriveToSoriv::Clone() const
{
    return CloneAs<CGatewayDriveToSoriv>();
}

bool CGatewayDriveToSoriv::InitErrorHandling()
{
    return StampProducer(kProducerName);
}

std::span<const CKora3DriveHandlers::SRow> CGatewayDriveToSoriv::Rows()
{
    return kRows;
}

int CGatewayDriveToSoriv::DispatchCommand(CCommandRoot* command, CDeviceCommandSetManager* dcsManager,
                                          uint32_t dcsHandle, uintptr_t transactionHandle)
{
    // No log is passed, so this level writes no dispatch lines of its own, unlike the Drive 3,
    // Controller and Axis levels.
    return DispatchRows(kRows, command, dcsManager, dcsHandle, transactionHandle, nullptr);
}

int CGatewayDriveToSoriv::DispatchRows(std::span<const CKora3DriveHandlers::SRow> rows, CCommandRoot* command,
                                       CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle,
                                       uintptr_t transactionHandle, const SDispatchLog* log)
{
    // Nothing has been locked or logged when this returns, so there is nothing to undo.
    if (command == nullptr || !Lock(command))
    {
        return 0;
    }
    if (log != nullptr)
    {
        WriteDispatchLine(*command, *log, 0);
    }
    // Stays 0 when no row matches; the command is then left untouched, which is how the levels
    // above recognise that it was not served.
    int result = 0;
    if (const CKora3DriveHandlers::SRow* row = CKora3DriveHandlers::Table::FindRow(rows, command->GetCommandId()))
    {
        const SDcsRoute route{dcsManager, dcsHandle, transactionHandle};
        // A handler resolves its own axis if it needs one; for a row of plain objects RunAxisRow
        // does it.
        result = row->handler != nullptr ? row->handler(*this, *command, route)
                                         : RunAxisRow(*row, *this, *command, route);
    }
    if (log != nullptr)
    {
        WriteDispatchLine(*command, *log, 1);
    }
    // Each successful Lock is paired with this call, so no early return may be added between the
    // two.
    Unlock(command);
    return result;
}

int CGatewayDriveToSoriv::RunAxisRow(const CKora3DriveHandlers::SRow& row, CGatewayKMXtoKora3& gateway,
                                     CCommandRoot& command, const SDcsRoute& route)
{
    // Both the axis lookup and the index mapping belong to the Soriv base, hence the cast; the
    // gateway passed in has to be of that family.
    auto& soriv = static_cast<CGatewayKMXtoSoriv&>(gateway);
    CErrorInfo errorInfo;
    uint16_t axis = 0;
    // The table is constant and shared by all axes, so the indexes are changed in a copy.
    std::vector<CKora3DriveHandlers::SObject> objects(row.objects.begin(), row.objects.end());
    bool ok = soriv.GetAxisId(&command, &axis, &errorInfo);
    for (CKora3DriveHandlers::SObject& object : objects)
    {
        // After the first failure the remaining objects are skipped, which keeps the first error.
        // For axis 2, 0x6099 becomes 0x6899 and 0x30B0 becomes 0x33B0, while 0x2062 stays as it
        // is. Input and output may be the same field because the index is passed by value.
        ok = ok && soriv.MapAxisObject(axis, object.index, &object.index, &errorInfo);
    }
    if (!ok)
    {
        // Every index is mapped before the first transfer, so a command that fails here has moved
        // none of its objects.
        command.SetResult(0, &errorInfo);
        return 0;
    }
    CKora3DriveHandlers::SRow mapped = row;
    // The row only views the local vector, so it must not be used after this function returns.
    mapped.objects = objects;
    return CKora3DriveHandlers::Transfer(mapped, gateway, command, route);
}

bool CGatewayDriveToSoriv::ReadDiagnosisHistory(const SDcsRoute& route, CErrorInfo* errorInfo)
{
    // The counters go into a local buffer first, so that the old history is replaced only once all
    // three have been read.
    uint8_t counters[3] = {};
    for (uint8_t subIndex = 1; subIndex <= 3; ++subIndex)
    {
        if (!DcsReadObject(route, kDiagnosisHistory, subIndex, &counters[subIndex - 1], 1, errorInfo))
        {
            if (route.dcsManager == nullptr)
            {
                // Without a manager an error is set here; with one, the error is whatever the read
                // reported.
                SetGatewayError(ErrorCode::kInternal, errorInfo);
            }
            return false;
        }
    }
    CDiagnosisHistory& history = *m_diagnosisHistory;
    // From here on the old content is gone, and a later failure leaves a partly filled history
    // with the new counters.
    history.Reset();
    history.m_maxMessages = counters[0];
    history.m_newestMessage = counters[1];
    history.m_newestAcknowledgedMessage = counters[2];
    // A ring longer than the subindexes reach ends at subindex 255.
    for (uint32_t position = 0;
         position < history.m_maxMessages && CDiagnosisHistory::kFirstMessageSubIndex + position <= 0xFF; ++position)
    {
        // With the first message at subindex 6, positions 0 to 249 are reachable; a device
        // reporting 255 messages therefore yields 250 entries. The bound also keeps the narrowing
        // to one byte from wrapping.
        uint8_t message[kMessageSize] = {};
        const auto subIndex = static_cast<uint8_t>(CDiagnosisHistory::kFirstMessageSubIndex + position);
        if (!ReadObject(route, kDiagnosisHistory, subIndex, message, kMessageSize, nullptr, errorInfo))
        {
            return false;
        }
        SDiagnosisMessage entry;
        // The value is stored low byte first, so the loop starts at the highest byte. Bytes 34 12
        // followed by six zeros give 0x1234.
        for (int byte = 7; byte >= 0; --byte)
        {
            entry.m_value = (entry.m_value << 8) | message[byte];
        }
        // Bytes 8 and 9 are low byte first as well: 01 E0 gives 0xE001.
        entry.m_word = static_cast<uint16_t>(message[8] | (message[9] << 8));
        // Entries are kept in subindex order, not by age; the newest one has to be found through
        // m_newestMessage.
        history.m_messages.push_back(entry);
    }
    return true;
}
