/*
 * Builds at compile time the command table of this gateway and runs commands from it. A row either
 * names a handler of CKora3DriveHandlers or lists the objects to move with a direction. The own
 * rows are joined with the shared Drive 2 block into kRows, which Rows hands out and
 * DispatchCommand passes to DispatchRows, so both see the same table. The table is constant and
 * has static storage, so the returned span stays valid and clones share it.
 */
#include "family_gateways/kora3/GatewayDrive2ToKora3.h"

#include "core/command/CommandRoot.h"
#include "core/command/KmxCommandIds.h"
#include "core/od/CiA402Objects.h"
#include "device/DeviceCommandSetManager.h"
#include "family_gateways/DriveTableBlocks.h"

#include <iterator>

namespace
{
constexpr const char* kProducerName = "GatewayDrive2ToKora3";

using H = CKora3DriveHandlers;
using Row = H::SRow;
using Object = H::SObject;
using T = H::Table;
using L = H::Lists;
using B = TDriveTableBlocks<Row>;

// One list serves both the set and the get command, because the direction is held by the row and
// not by the object.
constexpr Object kVelocityUnits[] = {{0x608C, 0, 1}, {0x608B, 0, 1}};
constexpr Object kRecorderParameter[] = {{0x2012, 0, 2}, {0x2013, 0, 2}};
// Start, stop and force trigger write different constants to the same object 0x2010: 1, 0xFFFE and
// 2.
constexpr Object kStartRecorder[] = {L::Constant(0x2010, 0, 2, 1)};
constexpr Object kStopRecorder[] = {L::Constant(0x2010, 0, 2, 0xFFFE)};
constexpr Object kForceTrigger[] = {L::Constant(0x2010, 0, 2, 2)};
// Running is bit 0 of 0x2017 and triggered is bit 1.
constexpr Object kRecorderRunning[] = {L::Bit(0x2017, 0, 0)};
constexpr Object kRecorderTriggered[] = {L::Bit(0x2017, 0, 1)};
constexpr Object kChannelVectorSize[] = {{0x2018, 0, 2}};
// Enable and disable share this bit; their rows choose SetBits or ClearBits.
constexpr Object kCompareEnable[] = {L::Bit(0x207A, 1, 0)};

using namespace KmxCommandId;

// The ids of this table beside the shared Drive 2 block; the table joins them in ascending id
// order.
constexpr Row kOwnRows[] = {
    T::Writes(Configuration::kSetVelocityUnits, kVelocityUnits),
    T::Reads(Configuration::kGetVelocityUnits, kVelocityUnits),
    T::Writes(DataRecorder::kSetRecorderParameter, kRecorderParameter),
    T::Reads(DataRecorder::kGetRecorderParameter, kRecorderParameter),
    {DataRecorder::kEnableTrigger, &H::EnableTrigger},
    {DataRecorder::kDisableAllTrigger, &H::DisableAllTrigger},
    {DataRecorder::kActivateChannel, &H::ActivateChannel},
    {DataRecorder::kDeactivateAllChannels, &H::DeactivateAllChannels},
    T::Writes(DataRecorder::kStartRecorder, kStartRecorder),
    T::Writes(DataRecorder::kStopRecorder, kStopRecorder),
    T::Writes(DataRecorder::kForceTrigger, kForceTrigger),
    T::Reads(DataRecorder::kIsRecorderRunning, kRecorderRunning),
    T::Reads(DataRecorder::kIsRecorderTriggered, kRecorderTriggered),
    T::Reads(DataRecorder::kReadChannelVectorSize, kChannelVectorSize),
    {DataRecorder::kReadDataBuffer, &H::ReadDataBuffer},
    {InputsOutputs::kSetPositionCompareParameter, &H::SetPositionCompareParameter},
    {InputsOutputs::kGetPositionCompareParameter, &H::GetPositionCompareParameter},
    {InputsOutputs::kActivatePositionCompare, &H::ActivatePositionCompare},
    {InputsOutputs::kDeactivatePositionCompare, &H::DeactivatePositionCompare},
    {InputsOutputs::kEnablePositionCompare, nullptr, H::EDirection::SetBits, kCompareEnable},
    {InputsOutputs::kDisablePositionCompare, nullptr, H::EDirection::ClearBits, kCompareEnable},
    {OperationMode::kAddPvtValueToIpmBuffer, &H::AddPvtValueToIpmBuffer},
    {OperationMode::kGetIpmStatus, &H::GetIpmStatus},
    {Parameter::kStore, &H::Store},
    {Parameter::kRestore, &H::Restore},
    {Parameter::kRestoreFactory, &H::RestoreFactory},
};

// The 26 own rows leave 11 of the 37 to the shared block.
constexpr auto kRows = T::Join(kOwnRows, B::kDrive2);
// An id present in both the own rows and the shared block would end up beside its twin and stop
// the build here.
static_assert(T::IsStrictlyAscending(kRows), "the table must be in ascending id order without repeats");
// Adding or removing a row, here or in the shared block, means changing this count too.
static_assert(std::size(kRows) == 37, "the Kora3 Drive 2 table serves 37 ids");
}

CGatewayDrive2ToKora3::CGatewayDrive2ToKora3()
{
    StampProducer(kProducerName);
}

std::unique_ptr<CGateway> CGatewayDrive2ToKora3::Clone() const
{
    return CloneAs<CGatewayDrive2ToKora3>();
}

bool CGatewayDrive2ToKora3::InitErrorHandling()
{
    return StampProducer(kProducerName);
}

std::span<const CKora3DriveHandlers::SRow> CGatewayDrive2ToKora3::Rows()
{
    return kRows;
}

int CGatewayDrive2ToKora3::DispatchCommand(CCommandRoot* command, CDeviceCommandSetManager* dcsManager,
                                           uint32_t dcsHandle, uintptr_t transactionHandle)
{
    return DispatchRows(kRows, command, dcsManager, dcsHandle, transactionHandle);
}
