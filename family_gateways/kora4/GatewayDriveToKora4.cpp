#include "family_gateways/kora4/GatewayDriveToKora4.h"

#include "core/command/CommandRoot.h"
#include "core/command/ParameterBase.h"
#include "core/error/ErrorCodes.h"
#include "core/layer/LayerManagerBase.h"
#include "device/DeviceCommandSetManager.h"

#include <algorithm>
#include <iterator>
#include <new>
#include <vector>

namespace
{
constexpr const char* kClassName = "CGatewayDriveToKora4";
constexpr const char* kProducerName = "GatewayDriveToKora4";
constexpr uint16_t kRecorderChannelCount = 4;
constexpr uint32_t kErrorObjectDoesNotExist = 0x06020000;

constexpr uint16_t kMaxMainSensorType = 9;

using Row = CGatewayDriveToKora4::SDispatchRow;
using Transfer = CGatewayDriveToKora4::SObjectTransfer;
using Direction = CGatewayDriveToKora4::ETransfer;
using G = CGatewayDriveToKora4;

constexpr Row Reads(uint32_t commandId, std::span<const Transfer> objects, bool resetStatus = false)
{
    return {commandId, nullptr, Direction::ReadToReturns, objects, resetStatus};
}
constexpr Row Writes(uint32_t commandId, std::span<const Transfer> objects, bool resetStatus = false)
{
    return {commandId, nullptr, Direction::WriteFromInputs, objects, resetStatus};
}

constexpr uint16_t kControlword = 0x6040;
constexpr uint16_t kStatusword = 0x6041;
constexpr uint16_t kMotorData = 0x3001;
constexpr uint16_t kRecorderSettings = 0x31E1;
constexpr uint16_t kRecorderTrigger = 0x31E2;
constexpr uint16_t kRecorderControl = 0x31E4;
constexpr uint32_t kRecorderStop = 0xFFFE;

// The objects of the commands that the dispatcher answers without a handler of their own. A
// list serves every command that moves the same objects, in either direction.

// Configuration: the three limits, the motor type and the Hall sensor polarity (bit 0).
constexpr Transfer kMaxFollowingError[] = {{0x6065, 0, 4, 4}};
constexpr Transfer kMaxProfileVelocity[] = {{0x607F, 0, 4, 4}};
constexpr Transfer kMaxAcceleration[] = {{0x60C5, 0, 4, 4}};
constexpr Transfer kMotorType[] = {{0x6402, 0, 2, 2}};
constexpr Transfer kHallSensorPolarity[] = {{0x301A, 1, 2, 4, 0, false, 0}};
// Motor data: nominal current, output current limit, thermal time constant and, for brushless
// motors, the pole pairs. The short forms carry the currents in 16 bits, the Ex forms in 32.
constexpr Transfer kDcMotor[] = {{kMotorData, 1, 4, 2}, {kMotorData, 2, 4, 2}, {kMotorData, 4, 2, 2}};
constexpr Transfer kDcMotorEx[] = {{kMotorData, 1, 4, 4}, {kMotorData, 2, 4, 4}, {kMotorData, 4, 2, 2}};
constexpr Transfer kEcMotor[] = {{kMotorData, 1, 4, 2}, {kMotorData, 2, 4, 2}, {kMotorData, 4, 2, 2},
                                 {kMotorData, 3, 1, 1}};
constexpr Transfer kEcMotorEx[] = {{kMotorData, 1, 4, 4}, {kMotorData, 2, 4, 4}, {kMotorData, 4, 2, 2},
                                   {kMotorData, 3, 1, 1}};

// Data recorder: settings, counts and status; the control word starts (after a stop), stops and
// forces the trigger.
constexpr Transfer kMaxNumberOfSamples[] = {{kRecorderSettings, 2, 2, 2}};
constexpr Transfer kChannelVectorSize[] = {{kRecorderSettings, 2, 2, 4}};
constexpr Transfer kNbOfRecordedSamples[] = {{0x31E5, 1, 2, 2}};
constexpr Transfer kNbOfPrecedingSamples[] = {{kRecorderTrigger, 6, 2, 2}};
constexpr Transfer kRecorderStatus[] = {{kRecorderControl, 2, 2, 2}};
constexpr Transfer kStartRecorder[] = {{kRecorderControl, 1, 2, 0, kRecorderStop}, {kRecorderControl, 1, 2, 0, 1}};
constexpr Transfer kStopRecorder[] = {{kRecorderControl, 1, 2, 0, kRecorderStop}};
constexpr Transfer kForceTrigger[] = {{kRecorderControl, 1, 2, 0, 3}};

// Device and scanning: the device type, and the node id (4 bytes in the commands, 1 on the device).
constexpr Transfer kDeviceType[] = {{0x1000, 0, 4, 4}};
constexpr Transfer kNodeId[] = {{0x2000, 0, 1, 4}};

// Motion: target reached (statusword bit 10), currents, position and velocities.
constexpr Transfer kMovementState[] = {{kStatusword, 0, 2, 4, 0, false, 10}};
constexpr Transfer kCurrentIs[] = {{0x30D1, 2, 4, 2}};
constexpr Transfer kCurrentIsAveraged[] = {{0x30D1, 1, 4, 2}};
constexpr Transfer kPositionIs[] = {{0x6064, 0, 4, 4}};
constexpr Transfer kVelocityIs[] = {{0x606C, 0, 4, 4}};
constexpr Transfer kVelocityIsAveraged[] = {{0x30D3, 1, 4, 4}};
constexpr Transfer kCurrentIsEx[] = {{0x30D1, 2, 4, 4}};
constexpr Transfer kCurrentIsAveragedEx[] = {{0x30D1, 1, 4, 4}};

// Operation modes: the mode shown, the set-points, profiles, the position window (0xFFFFFFFF
// switches it off), halts and homing. The homing parameters are the acceleration, the speeds of
// the switch and the zero search, the home offset, the current threshold (absent on some drives)
// and the home position.
constexpr Transfer kOperationModeDisplay[] = {{0x6061, 0, 1, 1}};
constexpr Transfer kVelocityMust[] = {{0x60FF, 0, 4, 4}};
constexpr Transfer kPositionMust[] = {{0x607A, 0, 4, 4}};
constexpr Transfer kPositionProfile[] = {{0x6081, 0, 4, 4}, {0x6083, 0, 4, 4}, {0x6084, 0, 4, 4}};
constexpr Transfer kVelocityProfile[] = {{0x6083, 0, 4, 4}, {0x6084, 0, 4, 4}};
constexpr Transfer kPositionWindow[] = {{0x6067, 0, 4, 4}, {0x6068, 0, 2, 2}};
constexpr Transfer kNoPositionWindow[] = {{0x6067, 0, 4, 0, 0xFFFFFFFF}, {0x6068, 0, 2, 0, 0}};
constexpr Transfer kHalt[] = {{kControlword, 0, 2, 0, 0x010F}};
constexpr Transfer kStopHoming[] = {{kControlword, 0, 2, 0, 0x011F}};
constexpr Transfer kHomingParameter[] = {
    {0x609A, 0, 4, 4}, {0x6099, 1, 4, 4}, {0x6099, 2, 4, 4}, {0x30B1, 0, 4, 4}, {0x30B2, 0, 2, 2, 0, true},
    {0x30B0, 0, 4, 4},
};
constexpr Transfer kHomePosition[] = {{0x30B0, 0, 4, 4}};

// Every KMX id the gateway serves, in ascending id order, one block per command set. A row names
// its handler, or (without one) the objects that answer the command.
constexpr Row kDispatchTable[] = {
    // Set 0x1 CanOpen
    {0x10001, &G::GetObject},
    {0x10002, &G::SetObject},
    {0x10003, &G::Restore},
    {0x10004, &G::Store},
    {0x10005, &G::RestoreFactory},
    {0x10011, &G::RequestCANFrame},
    {0x10012, &G::SendCANFrame},
    {0x10013, &G::ReadCANFrame},
    {0x10014, &G::SendNMTService},
    {0x10021, &G::SendLSSFrame},
    {0x10022, &G::ReadLSSFrame},
    // Set 0x2 Configuration
    Writes(0x20031, kMaxFollowingError),
    Reads(0x20032, kMaxFollowingError),
    Writes(0x20033, kMaxProfileVelocity),
    Reads(0x20034, kMaxProfileVelocity),
    Writes(0x20035, kMaxAcceleration),
    Reads(0x20036, kMaxAcceleration),
    {0x20041, &G::SetVelocityUnits},
    {0x20042, &G::GetVelocityUnits},
    {0x20053, &G::SetMotorType},
    Reads(0x20054, kMotorType),
    Writes(0x20055, kDcMotor),
    Reads(0x20056, kDcMotor),
    Writes(0x20057, kEcMotor),
    Reads(0x20058, kEcMotor),
    Writes(0x20059, kDcMotorEx),
    Reads(0x2005A, kDcMotorEx),
    Writes(0x2005B, kEcMotorEx),
    Reads(0x2005C, kEcMotorEx),
    {0x20063, &G::SetSensorType},
    {0x20064, &G::GetSensorType},
    {0x20065, &G::SetIncEncoderParameter},
    {0x20066, &G::GetIncEncoderParameter},
    {0x20067, &G::SetHallSensorParameter},
    Reads(0x20068, kHallSensorPolarity),
    {0x20069, &G::SetSsiAbsEncoderParameter},
    {0x20070, &G::GetSsiAbsEncoderParameter},
    {0x20071, &G::GetMainSensorResolution},
    {0x20072, &G::GetSsiAbsEncoderParameterEx},
    {0x20073, &G::SetSsiAbsEncoderParameterEx},
    {0x20074, &G::GetSsiAbsEncoderParameterEx2},
    {0x20075, &G::SetSsiAbsEncoderParameterEx2},
    {0x20076, &G::GetAuxiliarySensorResolution},
    {0x20081, &G::SetControllerGain},
    {0x20082, &G::GetControllerGain},
    // Set 0x3 DataRecorder
    {0x30001, &G::SetRecorderParameter},
    {0x30002, &G::GetRecorderParameter},
    {0x30003, &G::EnableTrigger},
    {0x30004, &G::DisableAllTrigger},
    {0x30005, &G::ActivateChannel},
    {0x30006, &G::DeactivateAllChannels},
    {0x30007, &G::ActiveChannel},
    {0x30008, &G::GetVariable},
    Reads(0x30009, kMaxNumberOfSamples),
    Reads(0x3000A, kNbOfRecordedSamples),
    Writes(0x3000B, kNbOfPrecedingSamples),
    Reads(0x3000C, kNbOfPrecedingSamples),
    {0x3000D, &G::GetNumberOfSamplingVariables},
    {0x3000E, &G::GetSamplingPeriod},
    Writes(0x30011, kStartRecorder),
    Writes(0x30012, kStopRecorder),
    Writes(0x30013, kForceTrigger),
    {0x30014, &G::IsRecorderRunning},
    {0x30015, &G::IsRecorderTriggered},
    Reads(0x30016, kRecorderStatus),
    {0x30017, &G::SetRecorderConfiguration},
    {0x30018, &G::GetRecorderConfiguration},
    Reads(0x30021, kChannelVectorSize),
    {0x30023, &G::GetVectorStartOffset},
    {0x30031, &G::ReadDataBuffer},
    // Set 0x4 Device
    {0x40001, &G::GetVersion},
    Reads(0x40002, kDeviceType),
    // Set 0x5 ErrorHandling
    {0x50001, &G::ResetDevice},
    {0x50002, &G::WaitForReboot},
    {0x50011, &G::ClearDeviceErrors},
    {0x50012, &G::GetNbOfDeviceErrors},
    {0x50013, &G::GetDeviceErrorCode},
    {0x50021, &G::GotoSafeState},
    // Set 0x7 Firmware
    {0x70002, &G::GetSerialNumber},
    {0x70011, &G::CleanupCommunication},
    // Set 0x8 InputsOutputs
    {0x80001, &G::DigitalInputConfiguration},
    {0x80002, &G::DigitalOutputConfiguration},
    {0x80003, &G::AnalogInputConfiguration},
    {0x80004, &G::AnalogOutputConfiguration},
    {0x80005, &G::GetAllDigitalInputs},
    {0x80006, &G::GetAllDigitalOutputs},
    {0x80007, &G::GetAnalogInput},
    {0x80008, &G::GetAnalogInputVoltage},
    {0x80009, &G::GetAnalogInputState},
    {0x8000A, &G::SetAllDigitalOutputs},
    {0x8000B, &G::SetAnalogOutput},
    {0x8000C, &G::SetAnalogOutputVoltage},
    {0x8000D, &G::SetAnalogOutputState},
    {0x80011, &G::SetPositionMarkerParameter},
    {0x80012, &G::GetPositionMarkerParameter},
    {0x80013, &G::ActivatePositionMarker},
    {0x80014, &G::DeactivatePositionMarker},
    {0x80015, &G::ReadPositionMarkerCounter},
    {0x80016, &G::ReadPositionMarkerCapturedPosition},
    {0x80017, &G::ResetPositionMarkerCounter},
    // Set 0x9 Motion
    Reads(0x90001, kMovementState),
    Reads(0x90002, kCurrentIs),
    Reads(0x90003, kCurrentIsAveraged),
    Reads(0x90004, kPositionIs),
    Reads(0x90005, kVelocityIs),
    Reads(0x90006, kVelocityIsAveraged),
    Reads(0x90007, kCurrentIsEx),
    Reads(0x90008, kCurrentIsAveragedEx),
    // Set 0xA OperationMode
    {0xA0001, &G::SetOperationMode},
    Reads(0xA0002, kOperationModeDisplay),
    {0xA0011, &G::GetCurrentMust},
    {0xA0012, &G::SetCurrentMust},
    {0xA0014, &G::ActivateAnalogCurrentSetpoint},
    {0xA0015, &G::DeactivateAnalogSetpoint},
    {0xA0018, &G::GetCurrentMustEx},
    {0xA0019, &G::SetCurrentMustEx},
    Reads(0xA0031, kVelocityMust),
    Writes(0xA0032, kVelocityMust),
    {0xA0041, &G::ActivateAnalogVelocitySetpoint},
    {0xA0042, &G::DeactivateAnalogSetpoint},
    Reads(0xA0051, kPositionMust),
    Writes(0xA0052, kPositionMust),
    {0xA0081, &G::FindHome},
    Reads(0xA0082, kHomingParameter),
    Writes(0xA0083, kHomingParameter, true),
    Writes(0xA0084, kStopHoming),
    Writes(0xA0085, kHomePosition, true),
    {0xA0086, &G::GetHomingState},
    Reads(0xA0091, kPositionProfile, true),
    Reads(0xA0092, kPositionMust),
    Writes(0xA0093, kHalt),
    {0xA0094, &G::MoveToPosition},
    Writes(0xA0095, kPositionProfile, true),
    Writes(0xA0096, kPositionWindow, true),
    Writes(0xA0097, kNoPositionWindow, true),
    Reads(0xA00A1, kVelocityMust),
    Reads(0xA00A2, kVelocityProfile),
    Writes(0xA00A3, kHalt),
    {0xA00A4, &G::MoveWithVelocity},
    Writes(0xA00A5, kVelocityProfile),
    // Set 0xB Parameter
    {0xB0011, &G::Store},
    {0xB0012, &G::Restore},
    // Set 0xD Scanning
    {0xD0001, &G::ReadVendorId},
    {0xD0002, &G::ReadDeviceType},
    {0xD0003, &G::ReadDeviceName},
    {0xD0004, &G::ReadProductCode},
    {0xD0005, &G::ReadRevisionNumber},
    {0xD0006, &G::ReadSerialNumber},
    Reads(0xD0011, kNodeId),
    Writes(0xD0012, kNodeId),
    {0xD0013, &G::ReadStationId},
    {0xD0014, &G::WriteStationId},
    {0xD0021, &G::ReadTransferRate},
    {0xD0022, &G::WriteTransferRate},
    {0xD0023, &G::Store},
    {0xD0024, &G::ScanningResetDevice},
    {0xD0025, &G::WaitForReboot},
    {0xD0031, &G::IsIdentifySupported},
    {0xD0032, &G::StartIdentify},
    {0xD0033, &G::StopIdentify},
    {0xD0034, &G::IsIdentifying},
    // Set 0xE StateMachine
    {0xE0001, &G::GetFaultState},
    {0xE0002, &G::ClearDeviceErrors},
    {0xE0005, &G::GetDisableState},
    {0xE0006, &G::GotoSafeState},
    {0xE0007, &G::GetEnableState},
    {0xE0008, &G::SetEnableState},
    {0xE0009, &G::GetQuickStopState},
    {0xE000A, &G::SetQuickStopState},
    // Set 0xF Gateway
    {0xF0001, &G::GetGatewaySetting},
    {0xF0002, &G::SetGatewaySetting},
};

constexpr bool IsStrictlyAscending(const Row* begin, const Row* end)
{
    for (const Row* row = begin; row != end && row + 1 != end; ++row)
    {
        if (row->commandId >= (row + 1)->commandId)
        {
            return false;
        }
    }
    return true;
}
static_assert(IsStrictlyAscending(std::begin(kDispatchTable), std::end(kDispatchTable)),
              "the dispatch table must be in ascending id order without repeats");

const Row* FindDispatchRow(uint32_t commandId)
{
    const Row* end = std::end(kDispatchTable);
    const Row* row = std::lower_bound(std::begin(kDispatchTable), end, commandId,
                                      [](const Row& entry, uint32_t id) { return entry.commandId < id; });
    return row != end && row->commandId == commandId ? row : nullptr;
}

}

CGatewayDriveToKora4::CGatewayDriveToKora4()
    : m_diagnosisHistory(new (std::nothrow) CDiagnosisHistory())
{
    CreateRecorderChannels(kRecorderChannelCount);
    StampProducer(kProducerName);
}

CGatewayDriveToKora4::~CGatewayDriveToKora4() = default;

std::unique_ptr<CGateway> CGatewayDriveToKora4::Clone() const
{
    return CloneAs<CGatewayDriveToKora4>();
}

bool CGatewayDriveToKora4::InitErrorHandling()
{
    return StampProducer(kProducerName);
}

int CGatewayDriveToKora4::ProcessCommand(CCommandRoot* command, CLayerManagerBase* lowerLayer,
                                         uint32_t lowerLayerHandle, uintptr_t transactionHandle)
{
    if (!IsAccepted(command, lowerLayer) || command == nullptr)
    {
        return 0;
    }
    auto* dcsManager = dynamic_cast<CDeviceCommandSetManager*>(lowerLayer);
    if (lowerLayer != nullptr && dcsManager == nullptr)
    {
        return 0;
    }
    const int traceFlag = command->GetTraceFlag();
    TraceCommandBegin(command, traceFlag, kClassName);
    const int result = DispatchCommand(command, dcsManager, lowerLayerHandle, transactionHandle);
    TraceCommandEnd(command, traceFlag, kClassName);
    return result;
}

int CGatewayDriveToKora4::DispatchCommand(CCommandRoot* command, CDeviceCommandSetManager* dcsManager,
                                          uint32_t dcsHandle, uintptr_t transactionHandle)
{
    if (command == nullptr || !Lock(command))
    {
        return 0;
    }
    int result = 0;
    if (const Row* row = FindDispatchRow(command->GetCommandId()))
    {
        result = row->handler != nullptr
                     ? (this->*row->handler)(command, dcsManager, dcsHandle, transactionHandle)
                     : TransferObjects(*row, command, dcsManager, dcsHandle, transactionHandle);
    }
    Unlock(command);
    return result;
}

int CGatewayDriveToKora4::TransferObjects(const SDispatchRow& row, CCommandRoot* command,
                                          CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle,
                                          uintptr_t transactionHandle)
{
    if (command == nullptr)
    {
        return 0;
    }
    if (row.resetStatus)
    {
        command->ResetStatus();
    }
    const bool reading = row.direction == ETransfer::ReadToReturns;
    CErrorInfo errorInfo;
    std::vector<uint32_t> values(row.objects.size(), 0);
    int ok = 1;
    for (size_t position = 0; ok && position < row.objects.size(); ++position)
    {
        const SObjectTransfer& object = row.objects[position];
        if (reading)
        {
            ok = ReadObjectValue(dcsManager, dcsHandle, transactionHandle, object.index, object.subIndex,
                                 object.objectSize, &values[position], &errorInfo);
        }
        else
        {
            const uint32_t value = object.parameterSize != 0
                                       ? InputValue(*command, static_cast<int>(position), object.parameterSize)
                                       : object.value;
            ok = WriteObjectValue(dcsManager, dcsHandle, transactionHandle, object.index, object.subIndex,
                                  object.objectSize, value, &errorInfo);
        }
        if (!ok && object.optional && errorInfo.GetErrorCode() == kErrorObjectDoesNotExist)
        {
            errorInfo = CErrorInfo();
            values[position] = 0;
            ok = 1;
        }
    }
    command->SetResult(ok, &errorInfo);
    for (size_t position = 0; reading && position < row.objects.size(); ++position)
    {
        const SObjectTransfer& object = row.objects[position];
        const uint32_t value = object.bit >= 0 ? (values[position] >> object.bit) & 1U : values[position];
        command->SetReturnParameterData(static_cast<int>(position), &value, object.parameterSize);
    }
    return ok;
}

int CGatewayDriveToKora4::GetSensorType(CCommandRoot* command, CDeviceCommandSetManager* dcsManager,
                                        uint32_t dcsHandle, uintptr_t transactionHandle)
{
    if (command == nullptr)
    {
        return 0;
    }
    CErrorInfo errorInfo;
    uint16_t sensorType = 0;
    int ok = ReadMainSensorType(dcsManager, dcsHandle, transactionHandle, &sensorType);
    if (!ok)
    {
        sensorType = 0;
    }
    else if (sensorType > kMaxMainSensorType)
    {
        sensorType = 0;
        ok = 0;
        SetGatewayError(ErrorCode::kSensorConfigurationUnknown, &errorInfo);
    }
    command->SetResult(ok, &errorInfo);
    command->SetReturnParameterData(0, &sensorType, sizeof(sensorType));
    return ok;
}

int CGatewayDriveToKora4::SetHallSensorParameter(CCommandRoot* command, CDeviceCommandSetManager* dcsManager,
                                                 uint32_t dcsHandle, uintptr_t transactionHandle)
{
    if (command == nullptr)
    {
        return 0;
    }
    CErrorInfo errorInfo;
    const auto invertedPolarity = InputValue<uint16_t>(*command, 0);
    const int ok = ModifyObjectBitsUInt16(dcsManager, dcsHandle, transactionHandle, 0x301A, 1, invertedPolarity,
                                          0x0001, &errorInfo);
    command->SetResult(ok, &errorInfo);
    return ok;
}

int CGatewayDriveToKora4::ReadObjectValue(CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle,
                                          uintptr_t transactionHandle, uint16_t index, uint8_t subIndex, uint8_t size,
                                          uint32_t* value, CErrorInfo* errorInfo)
{
    *value = 0;
    switch (size)
    {
    case 1:
    {
        uint8_t byte = 0;
        const int ok = ReadObjectUInt8(dcsManager, dcsHandle, transactionHandle, index, subIndex, &byte, errorInfo);
        *value = byte;
        return ok;
    }
    case 2:
    {
        uint16_t word = 0;
        const int ok = ReadObjectUInt16(dcsManager, dcsHandle, transactionHandle, index, subIndex, &word, errorInfo);
        *value = word;
        return ok;
    }
    case 4:
        return ReadObjectUInt32(dcsManager, dcsHandle, transactionHandle, index, subIndex, value, errorInfo);
    default:
        SetGatewayError(ErrorCode::kInternal, errorInfo);
        return 0;
    }
}

int CGatewayDriveToKora4::WriteObjectValue(CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle,
                                           uintptr_t transactionHandle, uint16_t index, uint8_t subIndex,
                                           uint8_t size, uint32_t value, CErrorInfo* errorInfo)
{
    switch (size)
    {
    case 1:
        return WriteObjectUInt8(dcsManager, dcsHandle, transactionHandle, index, subIndex,
                                static_cast<uint8_t>(value), errorInfo);
    case 2:
        return WriteObjectUInt16(dcsManager, dcsHandle, transactionHandle, index, subIndex,
                                 static_cast<uint16_t>(value), errorInfo);
    case 4:
        return WriteObjectUInt32(dcsManager, dcsHandle, transactionHandle, index, subIndex, value, errorInfo);
    default:
        SetGatewayError(ErrorCode::kInternal, errorInfo);
        return 0;
    }
}

bool CGatewayDriveToKora4::RequireManager(const CDeviceCommandSetManager* dcsManager, CErrorInfo* errorInfo) const
{
    if (dcsManager != nullptr)
    {
        return true;
    }
    SetGatewayError(ErrorCode::kInternal, errorInfo);
    return false;
}

bool CGatewayDriveToKora4::IsProtocolStack(CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle,
                                           const char* stackName)
{
    CStdStr name;
    return dcsManager != nullptr && dcsManager->GetProtocolStackName(dcsHandle, &name, nullptr) && name == stackName;
}
