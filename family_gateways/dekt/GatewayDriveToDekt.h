// CGatewayDriveToDekt: the KMX-to-DCS gateway that turns the KMX commands of a drive into
// object-dictionary traffic on one axis of a Dekt device. Its dispatcher runs the ids it shares
// with the Kora4 drive gateway (CKora4DriveHandlers, no axis offset) and its own table, whose
// handlers address the objects of the axis that "AxisId" names. The Drive 2 and Drive 3 gateways
// of the family hand it every command.
#pragma once

#include "core/command/CommandRoot.h"
#include "core/gateway/DiagnosisHistory.h"
#include "family_gateways/dekt/GatewayKMXtoDekt.h"
#include "family_gateways/kora4/Kora4DriveHandlers.h"

#include <cstdint>
#include <memory>
#include <span>

class CDeviceCommandSetManager;
class CErrorInfo;
class CLayerManagerBase;

class CGatewayDriveToDekt : public CGatewayKMXtoDekt
{
public:
    // Every handler: (KMX command, DCS manager, DCS handle, transaction handle) -> non-zero for
    // success; a missing command gives 0. Inputs are read by position (0 when absent), SetResult
    // is called once and the return parameters are set after it, also after a failure.
    using Handler = int (CGatewayDriveToDekt::*)(CCommandRoot*, CDeviceCommandSetManager*, uint32_t, uintptr_t);

    // Where the object of a table row lies: the device's own, the CiA 402 object of the axis
    // (+0x800 x axis) or the device's axis object (+0x30 x axis).
    enum class EAddress : uint8_t
    {
        Device,
        CiA402Axis,
        DeviceAxis,
    };
    // How a row takes "AxisId": not at all, required (the command fails without it before any
    // access) or axis 0 when missing.
    enum class EAxis : uint8_t
    {
        None,
        Required,
        Optional,
    };
    enum class ETransfer : uint8_t
    {
        ReadToReturns,
        WriteFromInputs,
    };
    // One object of a row without handler: objectSize bytes (1, 2 or 4) and its parameter of
    // parameterSize bytes. A write with parameterSize 0 writes `value`; a read with a bit from 0
    // returns that bit (a 4-byte Bool); an optional object that does not exist (0x06020000) counts
    // as 0 and the row goes on.
    struct SObject
    {
        uint16_t index = 0;
        uint8_t subIndex = 0;
        uint8_t objectSize = 0;
        uint8_t parameterSize = 0;
        EAddress address = EAddress::Device;
        uint32_t value = 0;
        bool optional = false;
        int8_t bit = -1;
    };
    struct SRow
    {
        uint32_t commandId = 0;
        Handler handler = nullptr;
        ETransfer direction = ETransfer::ReadToReturns;
        std::span<const SObject> objects{};
        EAxis axis = EAxis::None;
    };

    CGatewayDriveToDekt();
    ~CGatewayDriveToDekt() override;

    std::unique_ptr<CGateway> Clone() const override;
    int ProcessCommand(CCommandRoot* command, CLayerManagerBase* lowerLayer, uint32_t lowerLayerHandle,
                       uintptr_t transactionHandle) override;
    bool InitErrorHandling() override;

    // Gives the CAN gateway device through which the node is reached the new frame time-out,
    // written only when it holds another value; a node reached directly needs nothing. It runs
    // under the gateway lock and addresses the gateway node through the pre-built commands only.
    int WriteIfDifferent(CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle, uintptr_t transactionHandle,
                         uint32_t value) override;

    // Runs the handler of the command's id under the gateway lock. An id that is not served
    // gives 0 and leaves the command Idle.
    int DispatchCommand(CCommandRoot* command, CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle,
                        uintptr_t transactionHandle);

    // The handler of a row without one: GetAxisId as the row says, then the objects in order,
    // stopping at the first access that fails; SetResult; for reads the returns.
    int TransferObjects(const SRow& row, CCommandRoot* command, CDeviceCommandSetManager* dcsManager,
                        uint32_t dcsHandle, uintptr_t transactionHandle);

    CDiagnosisHistory* GetDiagnosisHistory() const { return m_sharedHandlers.GetDiagnosisHistory(); }

    // Gains, motor and sensors.
    int SetControllerGain(CCommandRoot*, CDeviceCommandSetManager*, uint32_t, uintptr_t);
    int GetControllerGain(CCommandRoot*, CDeviceCommandSetManager*, uint32_t, uintptr_t);
    int SetMotorType(CCommandRoot*, CDeviceCommandSetManager*, uint32_t, uintptr_t);
    int SetSensorType(CCommandRoot*, CDeviceCommandSetManager*, uint32_t, uintptr_t);
    int GetSensorType(CCommandRoot*, CDeviceCommandSetManager*, uint32_t, uintptr_t);
    int SetIncEncoderParameter(CCommandRoot*, CDeviceCommandSetManager*, uint32_t, uintptr_t);
    int GetIncEncoderParameter(CCommandRoot*, CDeviceCommandSetManager*, uint32_t, uintptr_t);
    int SetHallSensorParameter(CCommandRoot*, CDeviceCommandSetManager*, uint32_t, uintptr_t);
    int GetHallSensorParameter(CCommandRoot*, CDeviceCommandSetManager*, uint32_t, uintptr_t);
    int GetMainSensorResolution(CCommandRoot*, CDeviceCommandSetManager*, uint32_t, uintptr_t);
    int GetAuxiliarySensorResolution(CCommandRoot*, CDeviceCommandSetManager*, uint32_t, uintptr_t);

    // Data recorder.
    int SetRecorderParameter(CCommandRoot*, CDeviceCommandSetManager*, uint32_t, uintptr_t);
    int GetRecorderParameter(CCommandRoot*, CDeviceCommandSetManager*, uint32_t, uintptr_t);
    int GetSamplingPeriod(CCommandRoot*, CDeviceCommandSetManager*, uint32_t, uintptr_t);
    int EnableTrigger(CCommandRoot*, CDeviceCommandSetManager*, uint32_t, uintptr_t);
    int SetRecorderConfiguration(CCommandRoot*, CDeviceCommandSetManager*, uint32_t, uintptr_t);
    int DisableAllTrigger(CCommandRoot*, CDeviceCommandSetManager*, uint32_t, uintptr_t);
    int ActivateChannel(CCommandRoot*, CDeviceCommandSetManager*, uint32_t, uintptr_t);
    int ActiveChannel(CCommandRoot*, CDeviceCommandSetManager*, uint32_t, uintptr_t);
    int GetVariable(CCommandRoot*, CDeviceCommandSetManager*, uint32_t, uintptr_t);
    int ReadDataBuffer(CCommandRoot*, CDeviceCommandSetManager*, uint32_t, uintptr_t);

    // Inputs, outputs, velocity units and the position marker.
    int DigitalInputConfiguration(CCommandRoot*, CDeviceCommandSetManager*, uint32_t, uintptr_t);
    int DigitalOutputConfiguration(CCommandRoot*, CDeviceCommandSetManager*, uint32_t, uintptr_t);
    int GetAllDigitalInputs(CCommandRoot*, CDeviceCommandSetManager*, uint32_t, uintptr_t);
    int GetAllDigitalOutputs(CCommandRoot*, CDeviceCommandSetManager*, uint32_t, uintptr_t);
    int SetAllDigitalOutputs(CCommandRoot*, CDeviceCommandSetManager*, uint32_t, uintptr_t);
    int GetAnalogInputState(CCommandRoot*, CDeviceCommandSetManager*, uint32_t, uintptr_t);
    int SetVelocityUnits(CCommandRoot*, CDeviceCommandSetManager*, uint32_t, uintptr_t);
    int GetVelocityUnits(CCommandRoot*, CDeviceCommandSetManager*, uint32_t, uintptr_t);
    int SetPositionMarkerParameter(CCommandRoot*, CDeviceCommandSetManager*, uint32_t, uintptr_t);
    int GetPositionMarkerParameter(CCommandRoot*, CDeviceCommandSetManager*, uint32_t, uintptr_t);
    int ActivatePositionMarker(CCommandRoot*, CDeviceCommandSetManager*, uint32_t, uintptr_t);
    int DeactivatePositionMarker(CCommandRoot*, CDeviceCommandSetManager*, uint32_t, uintptr_t);
    int ReadPositionMarkerCounter(CCommandRoot*, CDeviceCommandSetManager*, uint32_t, uintptr_t);
    int ReadPositionMarkerCapturedPosition(CCommandRoot*, CDeviceCommandSetManager*, uint32_t, uintptr_t);
    int ResetPositionMarkerCounter(CCommandRoot*, CDeviceCommandSetManager*, uint32_t, uintptr_t);
    // AnalogInputConfiguration and the analog set-point commands: failed without an error code.
    int Refuse(CCommandRoot*, CDeviceCommandSetManager*, uint32_t, uintptr_t);

    // Operation modes and moves.
    int SetOperationMode(CCommandRoot*, CDeviceCommandSetManager*, uint32_t, uintptr_t);
    int SetCurrentMust(CCommandRoot*, CDeviceCommandSetManager*, uint32_t, uintptr_t);
    int FindHome(CCommandRoot*, CDeviceCommandSetManager*, uint32_t, uintptr_t);
    int GetHomingState(CCommandRoot*, CDeviceCommandSetManager*, uint32_t, uintptr_t);
    int MoveToPosition(CCommandRoot*, CDeviceCommandSetManager*, uint32_t, uintptr_t);
    int MoveWithVelocity(CCommandRoot*, CDeviceCommandSetManager*, uint32_t, uintptr_t);

    // State machine.
    int GetDeviceState(CCommandRoot*, CDeviceCommandSetManager*, uint32_t, uintptr_t);
    int SetDeviceState(CCommandRoot*, CDeviceCommandSetManager*, uint32_t, uintptr_t);
    int ClearFault(CCommandRoot*, CDeviceCommandSetManager*, uint32_t, uintptr_t);
    int SetDisableState(CCommandRoot*, CDeviceCommandSetManager*, uint32_t, uintptr_t);
    int SetEnableState(CCommandRoot*, CDeviceCommandSetManager*, uint32_t, uintptr_t);
    int SetQuickStopState(CCommandRoot*, CDeviceCommandSetManager*, uint32_t, uintptr_t);

    // The CAN gateway device and the vendor id (the shared handlers').
    int ReadVendorId(CCommandRoot*, CDeviceCommandSetManager*, uint32_t, uintptr_t);
    int CleanupCommunication(CCommandRoot*, CDeviceCommandSetManager*, uint32_t, uintptr_t);

    // Handlers of several ids, told apart by their last argument (the table's RunWith gives it):
    // the state queries (Fault, Enabled, QuickStop) on the axis state read once, as a 4-byte Bool;
    // the analog input of the channel that input 0 names (2 bytes), as read or sign-extended (the
    // voltage, 4 bytes); the current set-point in 16 or 32 (wide) bits; the SSI encoder fields of
    // a form (0 plain, 1 Ex, 2 Ex2), read (get) or written (set).
    int AnswerStateTest(CCommandRoot* command, CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle,
                        uintptr_t transactionHandle, EStateQuery query);
    int ReadAnalogInput(CCommandRoot* command, CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle,
                        uintptr_t transactionHandle, bool asVoltage);
    int ReadCurrentMust(CCommandRoot* command, CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle,
                        uintptr_t transactionHandle, bool wide);
    int ReadSsiEncoder(CCommandRoot* command, CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle,
                       uintptr_t transactionHandle, int form);
    int WriteSsiEncoder(CCommandRoot* command, CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle,
                        uintptr_t transactionHandle, int form);

protected:
    // The axis of the command, 0 when "AxisId" is missing (its lookup error dropped).
    uint8_t AxisOrFirst(CCommandRoot* command, CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle) const;

private:
    // The axis's inputs (0x60FD) or outputs (0x60FE sub 1) as the KMX word.
    int ReadDigitalWord(CCommandRoot* command, CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle,
                        uintptr_t transactionHandle, uint16_t index, uint8_t subIndex,
                        uint16_t (*toWord)(uint32_t deviceValue));
    // Polls bit 12 of the axis's statusword every millisecond for the protocol-stack time-out.
    bool WaitForSetPointAcknowledge(CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle,
                                    uintptr_t transactionHandle, uint8_t axis, CErrorInfo* errorInfo);
    bool ClearAxisFault(CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle, uintptr_t transactionHandle,
                        uint8_t axis, CErrorInfo* errorInfo);
    bool ClearAllAxisFaults(CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle, uintptr_t transactionHandle,
                            CErrorInfo* errorInfo);
    // The setup of a trigger type (1, 2, 4, 8) in 0x2702; false without an error for another type.
    bool ConfigureTrigger(CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle, uintptr_t transactionHandle,
                          uint8_t triggerType, CErrorInfo* errorInfo);
    // ActiveChannel and GetVariable: the channel variable of the channel at position (from 0)
    // when the command named one of the list (else 0x1000000C), which becomes the channel's with
    // adoptedSize when another program set it up; the returns are its index, its subindex and
    // adoptedSize (2 bytes each).
    int AnswerChannelVariable(CCommandRoot* command, CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle,
                              uintptr_t transactionHandle, bool named, uint16_t position, uint8_t adoptedSize);
    int EnableTriggerType(CCommandRoot* command, CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle,
                          uintptr_t transactionHandle, uint8_t triggerType);
    // The sensor type of the axis from the kind in bits 16-19 (main) or 20-23 (auxiliary) of the
    // sensor configuration; false when it cannot be read or decoded. Errors are dropped.
    bool GetAxisSensorType(CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle, uintptr_t transactionHandle,
                           uint8_t axis, unsigned kindShift, uint16_t* sensorType);
    bool DecodeSensorKind(CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle, uintptr_t transactionHandle,
                          uint8_t axis, uint32_t kind, uint16_t* sensorType);
    bool GetSensorResolution(CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle, uintptr_t transactionHandle,
                             uint8_t axis, uint16_t sensorType, uint32_t* incrementsPerTurn);

    CKora4DriveHandlers m_sharedHandlers{*this};
};
