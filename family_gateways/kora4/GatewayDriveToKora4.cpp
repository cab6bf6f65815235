#include "family_gateways/kora4/GatewayDriveToKora4.h"

#include "core/command/CommandRoot.h"
#include "core/command/ParameterBase.h"
#include "device/DeviceCommandSetManager.h"
#include "interface/LayerManagerBase.h"

#include <algorithm>
#include <iterator>
#include <new>

namespace
{
constexpr const char* kClassName = "CGatewayDriveToKora4";
constexpr const char* kProducerName = "GatewayDriveToKora4";
constexpr uint16_t kRecorderChannelCount = 4;

constexpr uint32_t kErrorInternal = 0x10000001;
constexpr uint32_t kErrorSensorConfigurationUnknown = 0x51000008;
constexpr uint32_t kErrorSubIndexDoesNotExist = 0x06090011;

constexpr uint16_t kMaxMainSensorType = 9;

using Row = CGatewayDriveToKora4::SDispatchRow;
using Answer = CGatewayDriveToKora4::SObjectAnswer;
using Kind = CGatewayDriveToKora4::EObjectAnswer;
using G = CGatewayDriveToKora4;

// The object answers of the dispatch table.
constexpr Answer Read(uint16_t index, uint8_t subIndex, uint8_t objectSize, uint8_t returnSize)
{
    return {Kind::Read, index, subIndex, objectSize, returnSize, 0, 0};
}
constexpr Answer ReadBit(uint16_t index, uint8_t subIndex, uint8_t objectSize, uint8_t bit)
{
    return {Kind::ReadBit, index, subIndex, objectSize, 4, bit, 0};
}
constexpr Answer WriteValue(uint16_t index, uint8_t subIndex, uint8_t objectSize, uint32_t value)
{
    return {Kind::WriteValue, index, subIndex, objectSize, 0, 0, value};
}
constexpr Answer WriteInput(uint16_t index, uint8_t subIndex, uint8_t objectSize)
{
    return {Kind::WriteInput, index, subIndex, objectSize, objectSize, 0, 0};
}
constexpr Answer WriteValueToInputSubIndex(uint16_t index, uint8_t objectSize, uint32_t value, uint8_t inputSize)
{
    return {Kind::WriteValueToInputSubIndex, index, 0, objectSize, inputSize, 0, value};
}

constexpr uint16_t kControlword = 0x6040;
constexpr uint16_t kStatusword = 0x6041;
constexpr uint32_t kControlwordHalt = 0x010F;
constexpr uint32_t kControlwordStopHoming = 0x011F;
// Function selector of an analog input that has no function.
constexpr uint16_t kAnalogInputFunction = 0x3161;
constexpr uint32_t kAnalogInputNoFunction = 0xFF;

// Every KMX id the gateway serves, in ascending id order, one block per command set. A row names
// its handler, or (without one) the object access that answers the command.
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
    {0x20031, &G::SetMaxFollowingError},
    {0x20032, nullptr, Read(0x6065, 0, 4, 4)},
    {0x20033, &G::SetMaxProfileVelocity},
    {0x20034, nullptr, Read(0x607F, 0, 4, 4)},
    {0x20035, &G::SetMaxAcceleration},
    {0x20036, nullptr, Read(0x60C5, 0, 4, 4)},
    {0x20041, &G::SetVelocityUnits},
    {0x20042, &G::GetVelocityUnits},
    {0x20053, &G::SetMotorType},
    {0x20054, nullptr, Read(0x6402, 0, 2, 2)},
    {0x20055, &G::SetDcMotorParameter},
    {0x20056, &G::GetDcMotorParameter},
    {0x20057, &G::SetEcMotorParameter},
    {0x20058, &G::GetEcMotorParameter},
    {0x20059, &G::SetDcMotorParameterEx},
    {0x2005A, &G::GetDcMotorParameterEx},
    {0x2005B, &G::SetEcMotorParameterEx},
    {0x2005C, &G::GetEcMotorParameterEx},
    {0x20063, &G::SetSensorType},
    {0x20064, &G::GetSensorType},
    {0x20065, &G::SetIncEncoderParameter},
    {0x20066, &G::GetIncEncoderParameter},
    {0x20067, &G::SetHallSensorParameter},
    {0x20068, nullptr, ReadBit(0x301A, 1, 2, 0)},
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
    {0x30009, &G::GetMaxNumberOfSamples},
    {0x3000A, &G::GetNbOfRecordedSamples},
    {0x3000B, &G::SetNbOfPrecedingSamples},
    {0x3000C, &G::GetNbOfPrecedingSamples},
    {0x3000D, &G::GetNumberOfSamplingVariables},
    {0x3000E, &G::GetSamplingPeriod},
    {0x30011, &G::StartRecorder},
    {0x30012, &G::StopRecorder},
    {0x30013, &G::ForceTrigger},
    {0x30014, &G::IsRecorderRunning},
    {0x30015, &G::IsRecorderTriggered},
    {0x30016, &G::GetRecorderStatus},
    {0x30017, &G::SetRecorderConfiguration},
    {0x30018, &G::GetRecorderConfiguration},
    {0x30021, &G::ReadChannelVectorSize},
    {0x30023, &G::GetVectorStartOffset},
    {0x30031, &G::ReadDataBuffer},
    // Set 0x4 Device
    {0x40001, &G::GetVersion},
    {0x40002, &G::GetDeviceType},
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
    {0x90001, nullptr, ReadBit(kStatusword, 0, 2, 10)},
    {0x90002, nullptr, Read(0x30D1, 2, 4, 2)},
    {0x90003, nullptr, Read(0x30D1, 1, 4, 2)},
    {0x90004, nullptr, Read(0x6064, 0, 4, 4)},
    {0x90005, nullptr, Read(0x606C, 0, 4, 4)},
    {0x90006, nullptr, Read(0x30D3, 1, 4, 4)},
    {0x90007, nullptr, Read(0x30D1, 2, 4, 4)},
    {0x90008, nullptr, Read(0x30D1, 1, 4, 4)},
    // Set 0xA OperationMode
    {0xA0001, &G::SetOperationMode},
    {0xA0002, &G::GetOperationMode},
    {0xA0011, &G::GetCurrentMust},
    {0xA0012, &G::SetCurrentMust},
    {0xA0014, &G::ActivateAnalogCurrentSetpoint},
    {0xA0015, nullptr, WriteValueToInputSubIndex(kAnalogInputFunction, 1, kAnalogInputNoFunction, 2)},
    {0xA0018, &G::GetCurrentMustEx},
    {0xA0019, &G::SetCurrentMustEx},
    {0xA0031, nullptr, Read(0x60FF, 0, 4, 4)},
    {0xA0032, nullptr, WriteInput(0x60FF, 0, 4)},
    {0xA0041, &G::ActivateAnalogVelocitySetpoint},
    {0xA0042, nullptr, WriteValueToInputSubIndex(kAnalogInputFunction, 1, kAnalogInputNoFunction, 2)},
    {0xA0051, nullptr, Read(0x607A, 0, 4, 4)},
    {0xA0052, &G::SetPositionMust},
    {0xA0081, &G::FindHome},
    {0xA0082, &G::GetHomingParameter},
    {0xA0083, &G::SetHomingParameter},
    {0xA0084, nullptr, WriteValue(kControlword, 0, 2, kControlwordStopHoming)},
    {0xA0085, &G::DefinePosition},
    {0xA0086, &G::GetHomingState},
    {0xA0091, &G::GetPositionProfile},
    {0xA0092, nullptr, Read(0x607A, 0, 4, 4)},
    {0xA0093, nullptr, WriteValue(kControlword, 0, 2, kControlwordHalt)},
    {0xA0094, &G::MoveToPosition},
    {0xA0095, &G::SetPositionProfile},
    {0xA0096, &G::EnablePositionWindow},
    {0xA0097, &G::DisablePositionWindow},
    {0xA00A1, nullptr, Read(0x60FF, 0, 4, 4)},
    {0xA00A2, &G::GetVelocityProfile},
    {0xA00A3, nullptr, WriteValue(kControlword, 0, 2, kControlwordHalt)},
    {0xA00A4, &G::MoveWithVelocity},
    {0xA00A5, &G::SetVelocityProfile},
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
    {0xD0011, &G::ReadNodeId},
    {0xD0012, &G::WriteNodeId},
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
    if (m_errorHandling)
    {
        CGatewayDriveToKora4::InitErrorHandling();
    }
}

CGatewayDriveToKora4::~CGatewayDriveToKora4() = default;

std::unique_ptr<CGateway> CGatewayDriveToKora4::Clone() const
{
    std::unique_ptr<CGatewayDriveToKora4> clone(new (std::nothrow) CGatewayDriveToKora4());
    if (clone)
    {
        clone->m_upperLayer = m_upperLayer;
        clone->m_lowerLayer = m_lowerLayer;
        if (m_parameterSet && clone->m_parameterSet)
        {
            clone->m_parameterSet->Assign(*m_parameterSet);
        }
    }
    return clone;
}

bool CGatewayDriveToKora4::InitErrorHandling()
{
    if (!m_errorHandling)
    {
        return false;
    }
    CErrorProducer producer;
    producer.Init(Layer::Application, kProducerName);
    m_errorHandling->SetProducer(&producer);
    return true;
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
                     : AnswerWithObject(row->answer, command, dcsManager, dcsHandle, transactionHandle);
    }
    Unlock(command);
    return result;
}

int CGatewayDriveToKora4::AnswerWithObject(const SObjectAnswer& answer, CCommandRoot* command,
                                           CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle,
                                           uintptr_t transactionHandle)
{
    if (command == nullptr)
    {
        return 0;
    }
    CErrorInfo errorInfo;
    int ok = 0;
    switch (answer.kind)
    {
    case EObjectAnswer::Read:
    case EObjectAnswer::ReadBit:
    {
        uint32_t value = 0;
        ok = ReadObjectValue(dcsManager, dcsHandle, transactionHandle, answer.index, answer.subIndex,
                             answer.objectSize, &value, &errorInfo);
        command->SetResult(ok, &errorInfo);
        if (answer.kind == EObjectAnswer::ReadBit)
        {
            value = (value >> answer.bit) & 1U;
        }
        command->SetReturnParameterData(0, &value, answer.parameterSize);
        return ok;
    }
    case EObjectAnswer::WriteValue:
        ok = WriteObjectValue(dcsManager, dcsHandle, transactionHandle, answer.index, answer.subIndex,
                              answer.objectSize, answer.value, &errorInfo);
        break;
    case EObjectAnswer::WriteInput:
        ok = WriteObjectValue(dcsManager, dcsHandle, transactionHandle, answer.index, answer.subIndex,
                              answer.objectSize, GetInputValue(*command, 0, answer.parameterSize), &errorInfo);
        break;
    case EObjectAnswer::WriteValueToInputSubIndex:
    {
        // The input names the subindex; a number beyond the subindex range would address
        // another entry once cut to 8 bits.
        const uint32_t subIndex = GetInputValue(*command, 0, answer.parameterSize);
        if (subIndex > 0xFF)
        {
            SetGatewayError(kErrorSubIndexDoesNotExist, &errorInfo);
            break;
        }
        ok = WriteObjectValue(dcsManager, dcsHandle, transactionHandle, answer.index, static_cast<uint8_t>(subIndex),
                              answer.objectSize, answer.value, &errorInfo);
        break;
    }
    }
    command->SetResult(ok, &errorInfo);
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
        SetGatewayError(kErrorSensorConfigurationUnknown, &errorInfo);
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
    const auto invertedPolarity = static_cast<uint16_t>(GetInputValue(*command, 0, 2));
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
        SetGatewayError(kErrorInternal, errorInfo);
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
        SetGatewayError(kErrorInternal, errorInfo);
        return 0;
    }
}

uint32_t CGatewayDriveToKora4::GetInputValue(const CCommandRoot& command, int index, uint32_t width)
{
    uint32_t value = 0;
    command.GetParameterData(index, &value, std::min<uint32_t>(width, sizeof(value)));
    return value;
}

bool CGatewayDriveToKora4::RequireManager(const CDeviceCommandSetManager* dcsManager, CErrorInfo* errorInfo) const
{
    if (dcsManager != nullptr)
    {
        return true;
    }
    SetGatewayError(kErrorInternal, errorInfo);
    return false;
}

bool CGatewayDriveToKora4::IsProtocolStack(CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle,
                                           const char* stackName)
{
    CStdStr name;
    return dcsManager != nullptr && dcsManager->GetProtocolStackName(dcsHandle, &name, nullptr) && name == stackName;
}
