// CGatewayDriveToKora4: the KMX-to-DCS gateway that turns the KMX commands of a drive into
// object-dictionary traffic on a Kora4 (or Quel) device. Its dispatcher holds the one id table
// of the family; the Drive 2, Drive 3, Controller and Axis gateways of Kora4 and Quel hand it
// every command they do not serve themselves.
#pragma once

#include "core/command/CommandRoot.h"
#include "core/gateway/DiagnosisHistory.h"
#include "family_gateways/kora4/GatewayKMXtoKora4.h"
#include "family_gateways/kora4/Kora4DriveHandlers.h"

#include <cstdint>
#include <memory>
#include <span>

class CDeviceCommandSetManager;
class CErrorInfo;
class CLayerManagerBase;

// value / base in per mille, rounded half away from zero; 0 when base is 0.
int RoundedPerMille(int value, unsigned int base);

class CGatewayDriveToKora4 : public CGatewayKMXtoKora4
{
public:
    // Every handler: (KMX command, DCS manager, DCS handle, transaction handle) -> non-zero for
    // success. A missing command gives 0; inputs are read by position, each object access runs
    // through the family base with the three lower-layer arguments, SetResult is called once at
    // the end and the return parameters are set after it, also after a failure.
    using Handler = int (CGatewayDriveToKora4::*)(CCommandRoot*, CDeviceCommandSetManager*, uint32_t, uintptr_t);

    // Which way a dispatch row without handler moves its objects.
    enum class ETransfer : uint8_t
    {
        // Objects to the returns: row i to return parameter i.
        ReadToReturns,
        // Inputs (or the rows' values) to objects: input i to the object of row i.
        WriteFromInputs,
    };

    // One row of such a list: an object of objectSize bytes (1, 2 or 4) and its parameter of
    // parameterSize bytes (the low bytes of the value). A write row with parameterSize 0 writes
    // `value` instead of an input; a read row with a bit from 0 returns only that bit of the value
    // (a 4-byte Bool); an optional row whose object does not exist (0x06020000) counts as done,
    // with that error removed.
    struct SObjectTransfer
    {
        uint16_t index = 0;
        uint8_t subIndex = 0;
        uint8_t objectSize = 0;
        uint8_t parameterSize = 0;
        uint32_t value = 0;
        bool optional = false;
        int8_t bit = -1;
    };

    // One row of the dispatch table: the handler of the id or, without one, the objects that
    // answer the command, accessed in order until one fails. resetStatus first makes the command
    // Idle without a result.
    struct SDispatchRow
    {
        uint32_t commandId = 0;
        Handler handler = nullptr;
        ETransfer direction = ETransfer::ReadToReturns;
        std::span<const SObjectTransfer> objects{};
        bool resetStatus = false;
    };

    CGatewayDriveToKora4();
    ~CGatewayDriveToKora4() override;

    // The family base's device reset stays callable beside the "ResetDevice" handler.
    using CGatewayKMXtoKora4::ResetDevice;

    std::unique_ptr<CGateway> Clone() const override;
    int ProcessCommand(CCommandRoot* command, CLayerManagerBase* lowerLayer, uint32_t lowerLayerHandle,
                       uintptr_t transactionHandle) override;
    bool InitErrorHandling() override;

    // Gives a node reached through a CAN gateway device the new interface time-out (in ms) on
    // that gateway device, written only when it holds another value.
    int WriteIfDifferent(CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle, uintptr_t transactionHandle,
                         uint32_t value) override;
    // Handler of "ReadVendorId" (0xD0001); the Drive 3, Controller and Axis gateways replace it.
    virtual int ReadVendorId(CCommandRoot* command, CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle,
                             uintptr_t transactionHandle);

    // Runs the handler of the command's id under the gateway lock. An id that is not in the
    // table gives 0 and leaves the command Idle, so that the caller can offer it elsewhere.
    int DispatchCommand(CCommandRoot* command, CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle,
                        uintptr_t transactionHandle);

    // The handler of a dispatch row without one: the row's objects in order, stopping at the
    // first access that fails, then SetResult and, for reads, the returns (zero for rows not
    // read).
    int TransferObjects(const SDispatchRow& row, CCommandRoot* command, CDeviceCommandSetManager* dcsManager,
                        uint32_t dcsHandle, uintptr_t transactionHandle);

    CDiagnosisHistory* GetDiagnosisHistory() const { return m_sharedHandlers.GetDiagnosisHistory(); }

    // Set 0x1 CanOpen (the object access and network commands are the shared handlers').

    // Set 0x2 Configuration.
    int SetVelocityUnits(CCommandRoot*, CDeviceCommandSetManager*, uint32_t, uintptr_t);
    int GetVelocityUnits(CCommandRoot*, CDeviceCommandSetManager*, uint32_t, uintptr_t);
    int SetMotorType(CCommandRoot*, CDeviceCommandSetManager*, uint32_t, uintptr_t);
    int SetSensorType(CCommandRoot*, CDeviceCommandSetManager*, uint32_t, uintptr_t);
    int GetSensorType(CCommandRoot*, CDeviceCommandSetManager*, uint32_t, uintptr_t);
    int SetIncEncoderParameter(CCommandRoot*, CDeviceCommandSetManager*, uint32_t, uintptr_t);
    int GetIncEncoderParameter(CCommandRoot*, CDeviceCommandSetManager*, uint32_t, uintptr_t);
    int SetHallSensorParameter(CCommandRoot*, CDeviceCommandSetManager*, uint32_t, uintptr_t);
    int GetMainSensorResolution(CCommandRoot*, CDeviceCommandSetManager*, uint32_t, uintptr_t);
    int SetSsiAbsEncoderParameterEx2(CCommandRoot*, CDeviceCommandSetManager*, uint32_t, uintptr_t);
    int GetAuxiliarySensorResolution(CCommandRoot*, CDeviceCommandSetManager*, uint32_t, uintptr_t);
    int SetControllerGain(CCommandRoot*, CDeviceCommandSetManager*, uint32_t, uintptr_t);
    int GetControllerGain(CCommandRoot*, CDeviceCommandSetManager*, uint32_t, uintptr_t);

    // Set 0x3 DataRecorder.
    int SetRecorderParameter(CCommandRoot*, CDeviceCommandSetManager*, uint32_t, uintptr_t);
    int GetRecorderParameter(CCommandRoot*, CDeviceCommandSetManager*, uint32_t, uintptr_t);
    int EnableTrigger(CCommandRoot*, CDeviceCommandSetManager*, uint32_t, uintptr_t);
    int DisableAllTrigger(CCommandRoot*, CDeviceCommandSetManager*, uint32_t, uintptr_t);
    int ActivateChannel(CCommandRoot*, CDeviceCommandSetManager*, uint32_t, uintptr_t);
    int ActiveChannel(CCommandRoot*, CDeviceCommandSetManager*, uint32_t, uintptr_t);
    int GetVariable(CCommandRoot*, CDeviceCommandSetManager*, uint32_t, uintptr_t);
    int GetSamplingPeriod(CCommandRoot*, CDeviceCommandSetManager*, uint32_t, uintptr_t);
    int SetRecorderConfiguration(CCommandRoot*, CDeviceCommandSetManager*, uint32_t, uintptr_t);
    int ReadDataBuffer(CCommandRoot*, CDeviceCommandSetManager*, uint32_t, uintptr_t);

    // Set 0x5 ErrorHandling.
    // Also "ClearFault" 0xE0002.
    int ClearDeviceErrors(CCommandRoot*, CDeviceCommandSetManager*, uint32_t, uintptr_t);
    // Also "SetDisableState" 0xE0006.
    int GotoSafeState(CCommandRoot*, CDeviceCommandSetManager*, uint32_t, uintptr_t);

    // Set 0x7 Firmware.
    int CleanupCommunication(CCommandRoot*, CDeviceCommandSetManager*, uint32_t, uintptr_t);

    // Set 0x8 InputsOutputs.
    int DigitalInputConfiguration(CCommandRoot*, CDeviceCommandSetManager*, uint32_t, uintptr_t);
    int DigitalOutputConfiguration(CCommandRoot*, CDeviceCommandSetManager*, uint32_t, uintptr_t);
    int AnalogInputConfiguration(CCommandRoot*, CDeviceCommandSetManager*, uint32_t, uintptr_t);
    int AnalogOutputConfiguration(CCommandRoot*, CDeviceCommandSetManager*, uint32_t, uintptr_t);
    int GetAllDigitalInputs(CCommandRoot*, CDeviceCommandSetManager*, uint32_t, uintptr_t);
    int GetAllDigitalOutputs(CCommandRoot*, CDeviceCommandSetManager*, uint32_t, uintptr_t);
    int GetAnalogInputState(CCommandRoot*, CDeviceCommandSetManager*, uint32_t, uintptr_t);
    int SetAllDigitalOutputs(CCommandRoot*, CDeviceCommandSetManager*, uint32_t, uintptr_t);
    int SetAnalogOutput(CCommandRoot*, CDeviceCommandSetManager*, uint32_t, uintptr_t);
    int SetAnalogOutputVoltage(CCommandRoot*, CDeviceCommandSetManager*, uint32_t, uintptr_t);
    int SetAnalogOutputState(CCommandRoot*, CDeviceCommandSetManager*, uint32_t, uintptr_t);
    int SetPositionMarkerParameter(CCommandRoot*, CDeviceCommandSetManager*, uint32_t, uintptr_t);
    int GetPositionMarkerParameter(CCommandRoot*, CDeviceCommandSetManager*, uint32_t, uintptr_t);
    int ActivatePositionMarker(CCommandRoot*, CDeviceCommandSetManager*, uint32_t, uintptr_t);
    int DeactivatePositionMarker(CCommandRoot*, CDeviceCommandSetManager*, uint32_t, uintptr_t);
    int ReadPositionMarkerCounter(CCommandRoot*, CDeviceCommandSetManager*, uint32_t, uintptr_t);
    int ReadPositionMarkerCapturedPosition(CCommandRoot*, CDeviceCommandSetManager*, uint32_t, uintptr_t);
    int ResetPositionMarkerCounter(CCommandRoot*, CDeviceCommandSetManager*, uint32_t, uintptr_t);

    // Set 0xA OperationMode.
    int SetOperationMode(CCommandRoot*, CDeviceCommandSetManager*, uint32_t, uintptr_t);
    int GetCurrentMust(CCommandRoot*, CDeviceCommandSetManager*, uint32_t, uintptr_t);
    int SetCurrentMust(CCommandRoot*, CDeviceCommandSetManager*, uint32_t, uintptr_t);
    int ActivateAnalogCurrentSetpoint(CCommandRoot*, CDeviceCommandSetManager*, uint32_t, uintptr_t);
    int GetCurrentMustEx(CCommandRoot*, CDeviceCommandSetManager*, uint32_t, uintptr_t);
    int SetCurrentMustEx(CCommandRoot*, CDeviceCommandSetManager*, uint32_t, uintptr_t);
    int ActivateAnalogVelocitySetpoint(CCommandRoot*, CDeviceCommandSetManager*, uint32_t, uintptr_t);
    // "DeactivateAnalogCurrentSetpoint" 0xA0015 and "DeactivateAnalogVelocitySetpoint" 0xA0042.
    int DeactivateAnalogSetpoint(CCommandRoot*, CDeviceCommandSetManager*, uint32_t, uintptr_t);
    int FindHome(CCommandRoot*, CDeviceCommandSetManager*, uint32_t, uintptr_t);
    int GetHomingState(CCommandRoot*, CDeviceCommandSetManager*, uint32_t, uintptr_t);
    int MoveToPosition(CCommandRoot*, CDeviceCommandSetManager*, uint32_t, uintptr_t);
    int MoveWithVelocity(CCommandRoot*, CDeviceCommandSetManager*, uint32_t, uintptr_t);

    // Set 0xD Scanning ("ReadVendorId" above; "ResetDevice" 0xD0024 is the family base's
    // ScanningReset).

    // Set 0xE StateMachine ("ClearFault" is ClearDeviceErrors, "SetDisableState" GotoSafeState).
    int SetEnableState(CCommandRoot*, CDeviceCommandSetManager*, uint32_t, uintptr_t);
    int SetQuickStopState(CCommandRoot*, CDeviceCommandSetManager*, uint32_t, uintptr_t);

    // Handlers of several ids, told apart by their last argument (the table's RunWith gives it):
    // the value of the analog input that input 0 names, as read (2 bytes) or as signed millivolts
    // (4 bytes); the state queries (Fault, Enabled, QuickStop) on the device state read once, as a
    // 4-byte Bool, false after a failed read.
    int ReadAnalogInput(CCommandRoot* command, CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle,
                        uintptr_t transactionHandle, bool asVoltage);
    int AnswerStateTest(CCommandRoot* command, CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle,
                        uintptr_t transactionHandle, EStateQuery query);
    // GetSsiAbsEncoderParameter and its Ex and Ex2 forms (0, 1, 2): the fields of 0x3012.
    int ReadSsiAbsEncoder(CCommandRoot* command, CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle,
                          uintptr_t transactionHandle, int form);
    // SetSsiAbsEncoderParameter and its Ex form: data rate, frame layout and polarity of 0x3012,
    // and for the Ex form the special bits, the time-out and the power-up time.
    int WriteSsiAbsEncoder(CCommandRoot* command, CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle,
                           uintptr_t transactionHandle, bool extended);


    // Helpers of the device-error, state-machine and identification handlers. Each takes the
    // running command's three lower-layer arguments and its error info.
    // Clears the device's error history (0x1003 or 0x10F3, as 0x2010 says) and resets a fault.
    bool ClearErrorHistoryAndFault(CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle,
                                   uintptr_t transactionHandle, CErrorInfo* errorInfo);
    // Replaces the diagnosis history with what 0x10F3 holds now (the shared handlers' own).
    bool ReadDiagnosisHistory(CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle, uintptr_t transactionHandle,
                              CErrorInfo* errorInfo);
    // Discards LSS answers still waiting; false when they do not stop coming (the shared handlers').
    bool FlushLssFrames(CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle, uintptr_t transactionHandle,
                        CErrorInfo* errorInfo);

protected:
    // Reads exactly size bytes (1, 2 or 4) zero-extended into value, with the size check of the
    // typed reads; writes the low size bytes of value (no manager: 0x10000001).
    int ReadObjectValue(CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle, uintptr_t transactionHandle,
                        uint16_t index, uint8_t subIndex, uint8_t size, uint32_t* value, CErrorInfo* errorInfo);
    int WriteObjectValue(CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle, uintptr_t transactionHandle,
                         uint16_t index, uint8_t subIndex, uint8_t size, uint32_t value, CErrorInfo* errorInfo);
    // False with 0x10000001 when there is no DCS manager (for the wrappers that report nothing then).
    bool RequireManager(const CDeviceCommandSetManager* dcsManager, CErrorInfo* errorInfo) const;
    // Whether the handle's protocol stack is exactly that name.
    static bool IsProtocolStack(CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle, const char* stackName);

    // The subindex that a number input of a command names (an input, output or analog input);
    // 0x06090011 "Object subindex error" for a number beyond the subindex range, which would
    // otherwise address another entry.
    bool SubIndexOfInput(uint32_t number, uint8_t* subIndex, CErrorInfo* errorInfo) const;
    // Gives the analog input that input 0 names (2 bytes) the set-point function.
    bool SetAnalogInputFunction(const CCommandRoot& command, CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle,
                                uintptr_t transactionHandle, uint8_t function, CErrorInfo* errorInfo);
    // Writes the value to the 0x3182 entry of the configuration (0 or 1) of the analog output
    // that input 0 names.
    int WriteAnalogOutput(CCommandRoot& command, CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle,
                          uintptr_t transactionHandle, uint32_t value);
    // The current set-point, target torque 0x6071 x nominal current 0x3001 sub 1 / 1000; refused
    // with 0x06090030 "Value range error" when 16 bits (32 when wide) cannot hold it.
    int ReadCurrentMust(CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle, uintptr_t transactionHandle,
                        bool wide, int32_t* currentMust, CErrorInfo* errorInfo);
    // The handler of SetCurrentMust and SetCurrentMustEx: the set-point in thousandths of the
    // nominal current to 0x6071, refused with 0x06090030 when 16 signed bits cannot hold it.
    int WriteCurrentMust(CCommandRoot* command, CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle,
                         uintptr_t transactionHandle, int32_t currentMust);


    // The handlers this gateway shares with the Dekt drive gateway, and the diagnosis history.
    CKora4DriveHandlers m_sharedHandlers{*this};
    // The value the family's WriteIfDifferent last read from the device.
    int32_t m_lastComparedValue = 0;
};
