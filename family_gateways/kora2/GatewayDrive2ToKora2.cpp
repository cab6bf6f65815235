/*
 * Serves KMX commands for the data recorder, position compare, the interpolated-position buffer,
 * velocity units and the master encoder on a Kora2 device, driven by one constant table.
 * DispatchCommand gives DispatchFrom this gateway and the table, in which each row ties a command
 * id either to a list of object accesses or to a member handler. The lists are compile-time
 * constants, and some are shared by several commands. Supporting another command therefore means
 * adding a row, with a list or a handler behind it.
 */
#include "family_gateways/kora2/GatewayDrive2ToKora2.h"

#include "core/command/KmxCommandIds.h"
#include "core/od/CiA402Objects.h"

#include <iterator>

namespace
{
constexpr const char* kProducerName = "GatewayDrive2ToKora2";

using D2 = CGatewayDrive2ToKora2;
using Row = D2::Row;
using CiA402Object::kControlword;

// In the lists below the arguments are index, subindex and size in bytes, and C takes the fixed
// value last: C(0x2010, 0, 2, 0xFFFE) stands for the two-byte value 0xFFFE at 0x2010:0. Such a
// value comes from the table and not from the command.
constexpr auto R = Kora2Read;
constexpr auto W = Kora2Write;
constexpr auto C = Kora2Constant;

// The recorder: control 0x2010 (1 start, 0xFFFE stop, 2 force the trigger), configuration 0x2011,
// sampling period 0x2012, preceding samples 0x2013, sampling variables 0x2014, status 0x2017
// (bit 0 running, bit 1 triggered), maximum and recorded samples 0x2018 and 0x2019, vector start
// offset 0x201A.
constexpr SKora2Object kRecorderParameterReads[] = {R(0x2012, 0, 2), R(0x2013, 0, 2)};
constexpr SKora2Object kRecorderParameterWrites[] = {W(0x2012, 0, 2), W(0x2013, 0, 2)};
// Clears the low four bits of the configuration and, in the control object, the bit with value 2
// that kForceTrigger sets. The masks leave the other bits out of the change.
constexpr SKora2Object kDisableAllTrigger[] = {Kora2Bits(0x2011, 0, 0x000F, false), Kora2Bits(0x2010, 0, 0x0002, false)};
// Two commands use this list: kReadChannelVectorSize is answered with the maximum number of
// samples as well.
constexpr SKora2Object kMaxNumberOfSamplesRead[] = {R(0x2018, 0, 2)};
constexpr SKora2Object kNbOfRecordedSamplesRead[] = {R(0x2019, 0, 2)};
constexpr SKora2Object kPrecedingSamplesRead[] = {R(0x2013, 0, 2)};
constexpr SKora2Object kPrecedingSamplesWrite[] = {W(0x2013, 0, 2)};
constexpr SKora2Object kSamplingVariablesRead[] = {R(0x2014, 0, 2)};
constexpr SKora2Object kSamplingPeriodRead[] = {R(0x2012, 0, 2)};
constexpr SKora2Object kStartRecorder[] = {C(0x2010, 0, 2, 1)};
constexpr SKora2Object kStopRecorder[] = {C(0x2010, 0, 2, 0xFFFE)};
constexpr SKora2Object kForceTrigger[] = {C(0x2010, 0, 2, 2)};
constexpr SKora2Object kRecorderRunningRead[] = {Kora2BitRead(0x2017, 0, 2, 0)};
// The last argument is the bit number, so a status of 0x0001 means running but not yet triggered,
// and 0x0003 means both.
constexpr SKora2Object kRecorderTriggeredRead[] = {Kora2BitRead(0x2017, 0, 2, 1)};
constexpr SKora2Object kRecorderStatusRead[] = {R(0x2017, 0, 2)};
constexpr SKora2Object kRecorderConfigurationRead[] = {R(0x2011, 0, 2)};
constexpr SKora2Object kRecorderConfigurationWrite[] = {W(0x2011, 0, 2)};
constexpr SKora2Object kVectorStartOffsetRead[] = {R(0x201A, 0, 2)};
// Velocity units: dimension 0x608C, notation 0x608B.
constexpr SKora2Object kVelocityUnitsReads[] = {R(0x608C, 0, 1), R(0x608B, 0, 1)};
constexpr SKora2Object kVelocityUnitsWrites[] = {W(0x608C, 0, 1), W(0x608B, 0, 1)};
// Position compare: bit 0 of the configuration 0x207A:1 enables it; 0x207A:2 the reference.
constexpr SKora2Object kEnablePositionCompare[] = {Kora2Bits(0x207A, 1, 0x0001, true)};
// The mask 0x0001 confines the change to the enable bit, so the rest of the compare configuration
// is not part of it.
constexpr SKora2Object kDisablePositionCompare[] = {Kora2Bits(0x207A, 1, 0x0001, false)};
constexpr SKora2Object kReferencePositionWrite[] = {W(0x207A, 2, 4)};
// The interpolated-position buffer: warning limits 0x20C4:2 and :3, sizes 0x60C4:1 and :2, and
// 0x60C4:6 (0 clears and disables, 1 enables).
constexpr SKora2Object kIpmBufferParameterReads[] = {R(0x20C4, 2, 2), R(0x20C4, 3, 2), R(0x60C4, 1, 4)};
// Only the two warning limits are written; the size at 0x60C4:1 appears in the read list alone.
constexpr SKora2Object kIpmBufferParameterWrites[] = {W(0x20C4, 2, 2), W(0x20C4, 3, 2)};
// The order matters: 0 clears and disables the buffer, then 1 enables it again. The other way
// round it would end up disabled.
constexpr SKora2Object kClearIpmBuffer[] = {C(0x60C4, 6, 1, 0), C(0x60C4, 6, 1, 1)};
constexpr SKora2Object kFreeIpmBufferSizeRead[] = {R(0x60C4, 2, 4)};
// In the CiA 402 controlword the low four bits, 0x000F, keep the drive enabled, and bit 4 starts
// the interpolation: 0x000F + 0x0010 = 0x001F.
constexpr SKora2Object kStartIpmTrajectory[] = {C(kControlword, 0, 2, 0x001F)};
// Bit 4 is dropped and the halt bit 8 is set, 0x000F + 0x0100 = 0x010F, so the motion stops while
// the drive stays enabled.
constexpr SKora2Object kStopIpmTrajectory[] = {C(kControlword, 0, 2, 0x010F)};
// Master encoder and step direction: scaling numerator and denominator, polarity, maximum
// velocity and acceleration.
constexpr SKora2Object kScaledInputReads[] = {R(0x2300, 2, 2), R(0x2300, 3, 2), R(0x2300, 4, 1), R(0x607F, 0, 4),
                                              R(0x60C5, 0, 4)};
// The master encoder and step direction commands share these objects, so setting the parameters of
// one also replaces those of the other.
constexpr SKora2Object kScaledInputWrites[] = {W(0x2300, 2, 2), W(0x2300, 3, 2), W(0x2300, 4, 1), W(0x607F, 0, 4),
                                               W(0x60C5, 0, 4)};

// The null handler marks a row that is served from its object list alone. The span only refers to
// the list, so the list must have static lifetime, as the constants above do.
constexpr Row Objects(uint32_t commandId, std::span<const SKora2Object> objects)
{
    return {commandId, nullptr, objects};
}
// The method is a template argument, so each one gets its own plain function pointer and the row
// stays a compile-time constant. The object list is left at its default.
template <auto Method>
constexpr Row Handler(uint32_t commandId)
{
    return {commandId, &Kora2Handler<D2, Method>};
}

using namespace KmxCommandId;

// A new row has to go in at its place by command id, not at the end of its group, and the expected
// count below must be raised with it.
constexpr Row kRows[] = {
    // Set 0x2 Configuration
    Objects(Configuration::kSetVelocityUnits, kVelocityUnitsWrites),
    Objects(Configuration::kGetVelocityUnits, kVelocityUnitsReads),
    // Set 0x3 DataRecorder
    Objects(DataRecorder::kSetRecorderParameter, kRecorderParameterWrites),
    Objects(DataRecorder::kGetRecorderParameter, kRecorderParameterReads),
    Handler<&D2::EnableTrigger>(DataRecorder::kEnableTrigger),
    Objects(DataRecorder::kDisableAllTrigger, kDisableAllTrigger),
    Handler<&D2::ActivateChannel>(DataRecorder::kActivateChannel),
    Handler<&D2::DeactivateAllChannels>(DataRecorder::kDeactivateAllChannels),
    Handler<&D2::ActiveChannel>(DataRecorder::kActiveChannel),
    Handler<&D2::GetVariable>(DataRecorder::kGetVariable),
    Objects(DataRecorder::kGetMaxNumberOfSamples, kMaxNumberOfSamplesRead),
    Objects(DataRecorder::kGetNbOfRecordedSamples, kNbOfRecordedSamplesRead),
    Objects(DataRecorder::kSetNbOfPrecedingSamples, kPrecedingSamplesWrite),
    Objects(DataRecorder::kGetNbOfPrecedingSamples, kPrecedingSamplesRead),
    Objects(DataRecorder::kGetNumberOfSamplingVariables, kSamplingVariablesRead),
    Objects(DataRecorder::kGetSamplingPeriod, kSamplingPeriodRead),
    Objects(DataRecorder::kStartRecorder, kStartRecorder),
    Objects(DataRecorder::kStopRecorder, kStopRecorder),
    Objects(DataRecorder::kForceTrigger, kForceTrigger),
    Objects(DataRecorder::kIsRecorderRunning, kRecorderRunningRead),
    Objects(DataRecorder::kIsRecorderTriggered, kRecorderTriggeredRead),
    Objects(DataRecorder::kGetRecorderStatus, kRecorderStatusRead),
    Objects(DataRecorder::kSetRecorderConfiguration, kRecorderConfigurationWrite),
    Objects(DataRecorder::kGetRecorderConfiguration, kRecorderConfigurationRead),
    Objects(DataRecorder::kReadChannelVectorSize, kMaxNumberOfSamplesRead),
    Objects(DataRecorder::kGetVectorStartOffset, kVectorStartOffsetRead),
    Handler<&D2::ReadDataBuffer>(DataRecorder::kReadDataBuffer),
    // Set 0x8 InputsOutputs
    Handler<&D2::SetPositionCompareParameter>(InputsOutputs::kSetPositionCompareParameter),
    Handler<&D2::GetPositionCompareParameter>(InputsOutputs::kGetPositionCompareParameter),
    Handler<&D2::ActivatePositionCompare>(InputsOutputs::kActivatePositionCompare),
    Handler<&D2::DeactivatePositionCompare>(InputsOutputs::kDeactivatePositionCompare),
    Objects(InputsOutputs::kEnablePositionCompare, kEnablePositionCompare),
    Objects(InputsOutputs::kDisablePositionCompare, kDisablePositionCompare),
    Objects(InputsOutputs::kSetPositionCompareReferencePosition, kReferencePositionWrite),
    // Set 0xA OperationMode
    Objects(OperationMode::kSetIpmBufferParameter, kIpmBufferParameterWrites),
    Objects(OperationMode::kGetIpmBufferParameter, kIpmBufferParameterReads),
    Objects(OperationMode::kClearIpmBuffer, kClearIpmBuffer),
    Objects(OperationMode::kGetFreeIpmBufferSize, kFreeIpmBufferSizeRead),
    Handler<&D2::AddPvtValueToIpmBuffer>(OperationMode::kAddPvtValueToIpmBuffer),
    Objects(OperationMode::kStartIpmTrajectory, kStartIpmTrajectory),
    Objects(OperationMode::kStopIpmTrajectory, kStopIpmTrajectory),
    Handler<&D2::GetIpmStatus>(OperationMode::kGetIpmStatus),
    Objects(OperationMode::kSetMasterEncoderParameter, kScaledInputWrites),
    Objects(OperationMode::kGetMasterEncoderParameter, kScaledInputReads),
    Objects(OperationMode::kSetStepDirectionParameter, kScaledInputWrites),
    Objects(OperationMode::kGetStepDirectionParameter, kScaledInputReads),
};
// Both checks run at compile time, so a misplaced, repeated or forgotten row stops the build
// instead of showing up as a wrong dispatch.
static_assert(IsKora2TableAscending(kRows), "the table must be in ascending id order without repeats");
static_assert(std::size(kRows) == 46, "the Kora2 Drive 2 table serves 46 ids");

}

CGatewayDrive2ToKora2::CGatewayDrive2ToKora2()
{
    CreateRecorderChannels(kRecorderChannels);
    StampProducer(kProducerName);
}

std::unique_ptr<CGateway> CGatewayDrive2ToKora2::Clone() const
{
    // The concrete class is named here, so a class derived from this one needs its own override to
    // be cloned as itself.
    return CloneAs<CGatewayDrive2ToKora2>();
}

bool CGatewayDrive2ToKora2::InitErrorHandling()
{
    // Uses the same constant as the constructor, so both stamp the same producer name.
    return StampProducer(kProducerName);
}

std::span<const CGatewayDrive2ToKora2::Row> CGatewayDrive2ToKora2::Rows()
{
    // The span points at the static table, so it stays valid without any gateway object.
    return kRows;
}

int CGatewayDrive2ToKora2::DispatchCommand(CCommandRoot* command, CDeviceCommandSetManager* dcsManager,
                                           uint32_t dcsHandle, uintptr_t transactionHandle)
{
    // Passing *this lets the handler rows call their member functions on this very gateway.
    return DispatchFrom(*this, std::span<const Row>(kRows), command, dcsManager, dcsHandle, transactionHandle);
}
