/*
 * Maps drive command ids to Kora2 object accesses through a table built at compile time. A row
 * either names a list of objects to be accessed in order or a handler method for commands that
 * need computation or branching. The rows specific to Kora2 are joined to a shared set, and static
 * checks guard the order and size of the result. At run time DispatchCommand passes this table,
 * the gateway itself and the command to DispatchFrom, which does the actual work. The scanning
 * rows here ask for no prelude, so their handlers cannot count on values a prelude would resolve.
 */
#include "family_gateways/kora2/GatewayDriveToKora2.h"

#include "core/command/KmxCommandIds.h"
#include "core/layer/LayerManagerBase.h"
#include "core/od/CiA402Objects.h"
#include "device/DeviceCommandSetManager.h"
#include "family_gateways/DriveTableRows.h"
#include "family_gateways/kora2/KoraDriveRows.h"
#include "family_gateways/torv/TorvDriveHandlers.h"

#include <iterator>
#include <vector>

namespace
{
constexpr const char* kProducerName = "GatewayDriveToKora2";

using D = CGatewayDriveToKora2;
using Row = D::Row;
using namespace KoraDriveObjects;

// The objects of the commands the table answers without a handler of their own, beside the
// lists it shares with Kora: those of Kora2 alone.
constexpr SKora2Object kVelocityFeedForwardReads[] = {R(0x60F9, 4, 2), R(0x60F9, 5, 2)};
// Same objects in the same order as the read list, so each gain keeps its position in the set and
// the get command. The pairs of lists below follow the same rule.
constexpr SKora2Object kVelocityFeedForwardWrites[] = {W(0x60F9, 4, 2), W(0x60F9, 5, 2)};
constexpr SKora2Object kMaxAccelerationRead[] = {R(0x60C5, 0, 4)};
constexpr SKora2Object kMaxAccelerationWrite[] = {W(0x60C5, 0, 4)};
constexpr SKora2Object kOperationModeWrite[] = {W(0x6060, 0, 1)};
constexpr SKora2Object kCurrentMustWrite[] = {W(0x2030, 0, 2)};
constexpr SKora2Object kVelocityMustWrite[] = {W(0x206B, 0, 4)};
constexpr SKora2Object kPositionMustWrite[] = {W(0x2062, 0, 4)};
// The three analog set-points share object 0x207D: bit 0 is current, bit 1 velocity and bit 2
// position. Each list names only its own mask, so enabling one set-point does not touch the other
// two.
constexpr SKora2Object kEnableCurrentSetpoint[] = {Kora2Bits(0x207D, 0, 0x1, true)};
constexpr SKora2Object kDisableCurrentSetpoint[] = {Kora2Bits(0x207D, 0, 0x1, false)};
constexpr SKora2Object kEnableVelocitySetpoint[] = {Kora2Bits(0x207D, 0, 0x2, true)};
constexpr SKora2Object kDisableVelocitySetpoint[] = {Kora2Bits(0x207D, 0, 0x2, false)};
constexpr SKora2Object kEnablePositionSetpoint[] = {Kora2Bits(0x207D, 0, 0x4, true)};
constexpr SKora2Object kDisablePositionSetpoint[] = {Kora2Bits(0x207D, 0, 0x4, false)};
// The homing parameters: the acceleration, the speeds of the switch and the index search, the home
// offset, the current threshold (whose read may fail without failing the command) and the home
// position.
constexpr SKora2Object kHomingParameterReads[] = {
    R(0x609A, 0, 4), R(0x6099, 1, 4), R(0x6099, 2, 4), R(0x607C, 0, 4),
    {.index = 0x2080, .subIndex = 0, .size = 2, .optional = true}, R(0x2081, 0, 4)};
// The order matches the read list, but here the current threshold 0x2080 is an ordinary write: if
// the device refuses it, the command fails, whereas its read is optional.
constexpr SKora2Object kHomingParameterWrites[] = {W(0x609A, 0, 4), W(0x6099, 1, 4), W(0x6099, 2, 4),
                                                   W(0x607C, 0, 4), W(0x2080, 0, 2), W(0x2081, 0, 4)};
// In the CiA 402 controlword 0x011F is 0x000F (operation enabled) plus bit 4 (homing start) plus
// bit 8 (halt), so the drive is halted while staying enabled.
constexpr SKora2Object kStopHoming[] = {C(kControlword, 0, 2, 0x011F)};
// Writes just the home position, the last of the homing parameters, and sends no controlword.
constexpr SKora2Object kHomePositionWrite[] = {W(0x2081, 0, 4)};
// The target velocity goes first. The controlword 0x000F then clears the halt bit with the drive
// enabled, so motion resumes with the new target and not with the previous one.
constexpr SKora2Object kMoveWithVelocity[] = {W(0x60FF, 0, 4), C(kControlword, 0, 2, 0x000F)};
constexpr SKora2Object kVelocityWindowWrites[] = {W(0x606D, 0, 4), W(0x606E, 0, 2)};
// Disabling writes constants instead of command inputs: the widest 32-bit window and a window time
// of 0.
constexpr SKora2Object kNoVelocityWindow[] = {C(0x606D, 0, 4, 0xFFFFFFFF), C(0x606E, 0, 2, 0)};

using M = KoraDriveRows::TKoraDriveRows<D>;
using namespace KmxCommandId;
using P = EKora2Prelude;

// The rows of Kora2 alone, in ascending id order, one block per command set; the table joins them
// to the rows it shares with Kora.
constexpr Row kKora2Rows[] = {
    // Set 0x1 CanOpen
    M::Handler<&D::RestoreFactory>(CanOpen::kRestoreFactory),
    // Set 0x2 Configuration
    M::Objects(Configuration::kSetVelocityRegulatorFeedForward, kVelocityFeedForwardWrites),
    M::Objects(Configuration::kGetVelocityRegulatorFeedForward, kVelocityFeedForwardReads),
    M::Objects(Configuration::kSetMaxAcceleration, kMaxAccelerationWrite),
    M::Objects(Configuration::kGetMaxAcceleration, kMaxAccelerationRead),
    M::Handler<&D::SetSensorType>(Configuration::kSetSensorType),
    M::Handler<&D::SetSsiAbsEncoderParameter>(Configuration::kSetSsiAbsEncoderParameter),
    M::Handler<&D::GetSsiAbsEncoderParameter>(Configuration::kGetSsiAbsEncoderParameter),
    // Set 0x8 InputsOutputs
    M::Handler<&D::AnalogInputConfiguration>(InputsOutputs::kAnalogInputConfiguration),
    M::Handler<&D::GetAnalogInputState>(InputsOutputs::kGetAnalogInputState),
    M::Handler<&D::SetAnalogOutput>(InputsOutputs::kSetAnalogOutput),
    M::Handler<&D::SetAnalogOutputVoltage>(InputsOutputs::kSetAnalogOutputVoltage),
    // Set 0xA OperationMode
    M::Objects(OperationMode::kSetOperationMode, kOperationModeWrite),
    M::Objects(OperationMode::kSetCurrentMust, kCurrentMustWrite),
    M::Handler<&D::ActivateAnalogCurrentSetpoint>(OperationMode::kActivateAnalogCurrentSetpoint),
    M::Handler<&D::DeactivateAnalogCurrentSetpoint>(OperationMode::kDeactivateAnalogCurrentSetpoint),
    M::Objects(OperationMode::kEnableAnalogCurrentSetpoint, kEnableCurrentSetpoint),
    M::Objects(OperationMode::kDisableAnalogCurrentSetpoint, kDisableCurrentSetpoint),
    M::Objects(OperationMode::kSetVelocityMust, kVelocityMustWrite),
    M::Handler<&D::ActivateAnalogVelocitySetpoint>(OperationMode::kActivateAnalogVelocitySetpoint),
    M::Handler<&D::DeactivateAnalogCurrentSetpoint>(OperationMode::kDeactivateAnalogVelocitySetpoint),
    M::Objects(OperationMode::kEnableAnalogVelocitySetpoint, kEnableVelocitySetpoint),
    M::Objects(OperationMode::kDisableAnalogVelocitySetpoint, kDisableVelocitySetpoint),
    M::Objects(OperationMode::kSetPositionMust, kPositionMustWrite),
    M::Handler<&D::ActivateAnalogPositionSetpoint>(OperationMode::kActivateAnalogPositionSetpoint),
    M::Handler<&D::DeactivateAnalogCurrentSetpoint>(OperationMode::kDeactivateAnalogPositionSetpoint),
    M::Objects(OperationMode::kEnableAnalogPositionSetpoint, kEnablePositionSetpoint),
    M::Objects(OperationMode::kDisableAnalogPositionSetpoint, kDisablePositionSetpoint),
    M::Objects(OperationMode::kGetHomingParameter, kHomingParameterReads),
    M::Objects(OperationMode::kSetHomingParameter, kHomingParameterWrites),
    M::Objects(OperationMode::kStopHoming, kStopHoming),
    M::Objects(OperationMode::kDefinePosition, kHomePositionWrite),
    M::Objects(OperationMode::kMoveWithVelocity, kMoveWithVelocity),
    M::Objects(OperationMode::kEnableVelocityWindow, kVelocityWindowWrites),
    M::Objects(OperationMode::kDisableVelocityWindow, kNoVelocityWindow),
    // Set 0xB Parameter
    M::Handler<&D::RestoreFactory>(Parameter::kRestoreFactory),
    // Set 0xD Scanning
    M::Handler<&D::IsIdentifySupported>(Scanning::kIsIdentifySupported, P::None),
    M::Handler<&D::StartIdentify>(Scanning::kStartIdentify, P::None),
    M::Handler<&D::StopIdentify>(Scanning::kStopIdentify, P::None),
    // Set 0xE StateMachine
    M::Handler<&D::ClearFault>(StateMachine::kClearFault),
};
// Rows must not repeat an id of the shared set. The deactivate commands for the analog current,
// velocity and position set-points all point to one handler, so a change to
// DeactivateAnalogCurrentSetpoint affects three ids.
constexpr auto kRows = TDriveTableRows<Row>::Join(M::kShared, kKora2Rows);
// Strict order also rules out duplicates, so an id present in both the shared and the Kora2 rows
// stops the build.
static_assert(TDriveTableRows<Row>::IsStrictlyAscending(kRows),
              "the table must be in ascending id order without repeats");
// Adding or removing a row, including one in the shared set, requires this number to be changed as
// well.
static_assert(std::size(kRows) == 158, "the Kora2 drive table serves 158 ids");
}

CGatewayDriveToKora2::CGatewayDriveToKora2()
{
    // Runs after the base constructors, so this name is the one in place when a plain drive
    // gateway is complete. A derived gateway stamps its own name afterwards.
    StampProducer(kProducerName);
}

std::unique_ptr<CGateway> CGatewayDriveToKora2::Clone() const
{
    // Names the concrete class, so each derived gateway needs its own override to be cloned as its
    // own type.
    return CloneAs<CGatewayDriveToKora2>();
}

bool CGatewayDriveToKora2::InitErrorHandling()
{
    // Stamps the same name as the constructor and passes on whether that succeeded.
    return StampProducer(kProducerName);
}

std::span<const CGatewayDriveToKora2::Row> CGatewayDriveToKora2::Rows()
{
    // The span refers to a constant with static lifetime, so callers may keep it without owning
    // anything.
    return kRows;
}

int CGatewayDriveToKora2::DispatchCommand(CCommandRoot* command, CDeviceCommandSetManager* dcsManager,
                                          uint32_t dcsHandle, uintptr_t transactionHandle)
{
    // Uses kRows directly: a derived gateway has a table of its own, yet a command handed down to
    // this class must be looked up in the drive table. Passing *this lets the rows call their
    // handlers on this object.
    return DispatchFrom(*this, std::span<const Row>(kRows), command, dcsManager, dcsHandle, transactionHandle);
}

