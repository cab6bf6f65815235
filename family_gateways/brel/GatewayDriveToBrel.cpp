/*
 * Maps each command id of a Brel drive to the code that serves it. A row names either a handler,
 * shared with Torv or Brel's own, or a list of objects that are simply read or written.
 * DispatchCommand hands the table, the gateway and the route to the lower layer to the shared
 * dispatcher, which runs the matching row. The table is constant and shared by all gateways of the
 * class, so state belongs in the gateway or the command. Compile-time checks guard its order and
 * size.
 */
#include "family_gateways/brel/GatewayDriveToBrel.h"

#include "core/command/CommandRoot.h"
#include "core/command/KmxCommandIds.h"
#include "core/layer/LayerManagerBase.h"
#include "core/od/CiA402Objects.h"
#include "device/DeviceCommandSetManager.h"
#include "family_gateways/DriveStateMachine.h"
#include "family_gateways/brel/BrelDriveHandlers.h"

#include <iterator>

namespace
{
constexpr const char* kProducerName = "GatewayDriveToBrel";

using H = CTorvDriveHandlers;
using B = CBrelDriveHandlers;
using SM = TDriveStateMachine<H::G, H>;
using Row = H::SRow;
using Object = H::SObject;
using T = H::Table;
using L = H::Lists;
using CiA402Object::kControlword;

// The objects of the commands the table answers without a handler of their own.
constexpr Object kNominalCurrent[] = {{0x3001, 1, 4}};
// The entries begin with index, sub-index and size in bytes. This word, like 0x3020 and 0x3019 at
// sub-index 2 below, is also the one whose low bits ReadSensorType uses to tell the sensor types
// apart.
constexpr Object kDigitalEncoder1Method[] = {{0x3010, 2, 2, 9}};
constexpr Object kDigitalEncoder2Method[] = {{0x3020, 2, 2, 9}};
constexpr Object kHallSensorMethod[] = {{0x301A, 1, 2, 4}};
constexpr Object kIncrementalAbsoluteMethod[] = {{0x3019, 2, 2, 9}};
// Sub-index 0 of the CANopen error history holds the number of recorded errors, so one byte
// answers the command.
constexpr Object kNbOfDeviceErrors[] = {{0x1003, 0, 1}};
constexpr Object kCurrentIsAveraged[] = {{0x30D1, 1, 4}};
// One list serves both directions: kReadNodeId reads this object and kWriteNodeId writes it.
constexpr Object kNodeId[] = {{0x2000, 0, 1}};
// The value written is fixed and does not come from the command. 0x000F clears bit 4 and keeps
// bits 0 to 3 set, which undoes the second write of SetStartBit.
constexpr Object kStartBitCleared[] = {L::Constant(kControlword, 0, 2, 0x000F)};
constexpr Object kObject3002Sub1[] = {{0x3002, 1, 4}};
constexpr Object kObject3002Sub2[] = {{0x3002, 2, 2}};

// The Brel-only commands, which no catalogue defines.
constexpr uint32_t kGetAxisConfigurationCode = 0x100002;
// The upper part of an id is its command set and the low 16 bits its number within it: 0x100011 is
// command 0x11 of set 0x10.
constexpr uint32_t kSetStartBit = 0x100011;
constexpr uint32_t kClearStartBit = 0x100012;
constexpr uint32_t kGetStatusBit12 = 0x100013;
constexpr uint32_t kGetObject3002Sub1 = 0x100014;
constexpr uint32_t kGetObject3002Sub2 = 0x100015;
// The ids 0x100021 to 0x100023 repeat 0x100011 to 0x100013 and share their handler or object list,
// so a change to one of those affects both ids.
constexpr uint32_t kSetStartBitAgain = 0x100021;
constexpr uint32_t kClearStartBitAgain = 0x100022;
constexpr uint32_t kGetStatusBit12Again = 0x100023;

using namespace KmxCommandId;

// Every id the table serves, in ascending order, one block per command set.
constexpr Row kRows[] = {
    // Set 0x1 CanOpen
    {CanOpen::kGetObject, &H::GetObject},
    {CanOpen::kSetObject, &H::SetObject},
    {CanOpen::kRestore, &B::Restore},
    {CanOpen::kStore, &H::Store},
    {CanOpen::kRestoreFactory, &B::RestoreFactory},
    {CanOpen::kSendCANFrame, &B::SendCANFrame},
    {CanOpen::kReadCANFrame, &B::ReadCANFrame},
    {CanOpen::kSendNMTService, &B::SendNMTService},
    // Set 0x2 Configuration
    T::Reads(Configuration::kGetNominalCurrentValue, kNominalCurrent),
    {Configuration::kGetSensorType, &B::GetSensorType},
    {Configuration::kGetMainSensorResolution, &B::GetMainSensorResolution},
    T::Reads(Configuration::kGetDigitalEncoder1MeasureMethod, kDigitalEncoder1Method),
    {Configuration::kGetSsiAbsoluteEncoderMeasureMethod, &B::GetFixedMeasureMethod},
    T::Reads(Configuration::kGetDigitalEncoder2MeasureMethod, kDigitalEncoder2Method),
    T::Reads(Configuration::kGetHallSensorMeasureMethod, kHallSensorMethod),
    T::Reads(Configuration::kGetIncrementalAbsoluteEncoderMeasureMethod, kIncrementalAbsoluteMethod),
    {Configuration::kGetBissAbsoluteEncoderMeasureMethod, &B::GetFixedMeasureMethod},
    // Set 0x4 Device
    {Device::kGetVersion, &H::GetVersion},
    T::Reads(Device::kGetDeviceType, L::kDeviceType),
    // Set 0x5 ErrorHandling
    {ErrorHandling::kResetDevice, &B::ResetDevice},
    {ErrorHandling::kClearDeviceErrors, &B::ClearFault},
    T::Reads(ErrorHandling::kGetNbOfDeviceErrors, kNbOfDeviceErrors),
    {ErrorHandling::kGetDeviceErrorCode, &H::GetDeviceErrorCode},
    {ErrorHandling::kGotoSafeState, &H::SetDisableState},
    // Set 0x9 Motion
    T::Reads(Motion::kGetVelocityIsAveraged, L::kVelocityIsAveraged),
    T::Reads(Motion::kGetCurrentIsAveragedEx, kCurrentIsAveraged),
    // Set 0xA OperationMode
    {OperationMode::kSetOperationMode, &B::SetOperationMode},
    T::Reads(OperationMode::kGetOperationMode, L::kOperationModeDisplay),
    {OperationMode::kSetCurrentMustWithNominalCurrent, &B::SetCurrentMust},
    {OperationMode::kSetCurrentOffsetValue, &B::SetCurrentOffsetValue},
    T::Reads(OperationMode::kGetTargetVelocity, L::kTargetVelocity),
    T::Writes(OperationMode::kHaltVelocityMovement, L::kHalt),
    {OperationMode::kMoveWithVelocity, &B::MoveWithVelocity},
    // Set 0xB Parameter
    {Parameter::kStore, &H::Store},
    {Parameter::kRestore, &B::Restore},
    // Set 0xD Scanning
    T::Reads(Scanning::kReadVendorId, L::kVendorId),
    T::Reads(Scanning::kReadDeviceType, L::kDeviceType),
    {Scanning::kReadDeviceName, &H::ReadDeviceName},
    T::Reads(Scanning::kReadProductCode, L::kProductCode),
    T::Reads(Scanning::kReadRevisionNumber, L::kRevisionNumber),
    T::Reads(Scanning::kReadSerialNumber, L::kIdentitySerialNumber),
    T::Reads(Scanning::kReadNodeId, kNodeId),
    T::Writes(Scanning::kWriteNodeId, kNodeId),
    {Scanning::kReadTransferRate, &B::ReadTransferRate},
    {Scanning::kWriteTransferRate, &B::WriteTransferRate},
    {Scanning::kStore, &H::Store},
    {Scanning::kResetDevice, &B::ResetDeviceScanning},
    {Scanning::kWaitForReboot, &B::WaitForReboot},
    {Scanning::kIsIdentifySupported, &B::IsIdentifySupported},
    {Scanning::kStartIdentify, &B::StartIdentify},
    {Scanning::kStopIdentify, &B::StopIdentify},
    {Scanning::kIsIdentifying, &B::IsIdentifying},
    {Scanning::kIsDeviceDisabled, &B::IsDeviceDisabled},
    {Scanning::kIsDeviceNmtPreoperational, &B::IsDeviceNmtPreoperational},
    // Set 0xE StateMachine
    {StateMachine::kGetFaultState, &SM::GetFaultState},
    {StateMachine::kClearFault, &B::ClearFault},
    {StateMachine::kGetDeviceState, &B::GetDeviceState},
    {StateMachine::kSetDeviceState, &B::SetDeviceState},
    {StateMachine::kGetDisableState, &SM::GetDisableState},
    {StateMachine::kSetDisableState, &H::SetDisableState},
    {StateMachine::kGetEnableState, &SM::GetEnableState},
    {StateMachine::kSetEnableState, &B::SetEnableState},
    // Set 0x10, the Brel-only commands
    {kGetAxisConfigurationCode, &B::GetAxisConfigurationCode},
    {kSetStartBit, &B::SetStartBit},
    T::Writes(kClearStartBit, kStartBitCleared),
    {kGetStatusBit12, &B::GetStatusBit12},
    T::Reads(kGetObject3002Sub1, kObject3002Sub1),
    T::Reads(kGetObject3002Sub2, kObject3002Sub2),
    {kSetStartBitAgain, &B::SetStartBit},
    T::Writes(kClearStartBitAgain, kStartBitCleared),
    {kGetStatusBit12Again, &B::GetStatusBit12},
};

// A row that is out of order or repeats an id stops the build, so a new row goes in at the place
// of its id and not at the end of its block.
static_assert(T::IsStrictlyAscending(kRows), "the table must be in ascending id order without repeats");
// Adding or removing a row means changing this number too, which catches a row lost by accident.
static_assert(std::size(kRows) == 71, "the Brel drive table serves 71 ids");
}

// Derived gateways run this constructor before their own, so each of them stamps its name after
// this one.
CGatewayDriveToBrel::CGatewayDriveToBrel()
{
    StampProducer(kProducerName);
}

std::unique_ptr<CGateway> CGatewayDriveToBrel::Clone() const
{
    return CloneAs<CGatewayDriveToBrel>();
}

bool CGatewayDriveToBrel::InitErrorHandling()
{
    return StampProducer(kProducerName);
}

// The span refers to the constant table itself, which lives as long as the program, so callers may
// keep it.
std::span<const CTorvDriveHandlers::SRow> CGatewayDriveToBrel::Rows()
{
    return kRows;
}

// Searches the same rows that DispatchCommand runs, so a lookup and the dispatch cannot disagree
// about an id.
const CTorvDriveHandlers::SRow* CGatewayDriveToBrel::FindRow(uint32_t commandId)
{
    return T::FindRow(kRows, commandId);
}

// Bundles the manager, its handle and the transaction into the route that every handler receives.
// The gateway passed along must be of the Brel family, because the Brel handlers cast it down
// without a check; running this table for another gateway would break them.
int CGatewayDriveToBrel::DispatchCommand(CCommandRoot* command, CDeviceCommandSetManager* dcsManager,
                                         uint32_t dcsHandle, uintptr_t transactionHandle)
{
    return H::Dispatch(kRows, *this, command, SDcsRoute{dcsManager, dcsHandle, transactionHandle});
}
