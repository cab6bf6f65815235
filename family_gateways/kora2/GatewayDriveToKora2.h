// CGatewayDriveToKora2: the KMX-to-DCS gateway that turns the KMX commands of a drive into
// object-dictionary traffic and CAN, NMT and LSS services of a Kora2 device. Its dispatcher holds
// the Kora2 drive table (158 ids); the Drive 2 gateway of Kora2 hands it every command it does
// not serve itself. Each handler resolves nothing itself that its row's prelude resolved (node id,
// DCS manager), runs its accesses in order, stops at the first failure, sets the result once and
// then every return (0 for what was not read).
#pragma once

#include "core/command/CommandRoot.h"
#include "core/error/ErrorCodes.h"
#include "device/DeviceCommandSetManager.h"
#include "family_gateways/kora2/GatewayKMXtoKora2.h"
#include "family_gateways/kora2/Kora2CommandTable.h"

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <span>

class CCommandRoot;
class CDeviceCommandSetManager;
class CLayerManagerBase;

class CGatewayDriveToKora2 : public CGatewayKMXtoKora2
{
public:
    using Row = SKora2Row<CGatewayDriveToKora2>;

    // The family base, then the producer (layer 4, "GatewayDriveToKora2").
    CGatewayDriveToKora2();

    std::unique_ptr<CGateway> Clone() const override;
    // Refuses (0, untouched, no trace line) a command of another layer than 4 or a lower layer
    // other than 3; otherwise the trace lines under "CGatewayDriveToKora2" around DispatchCommand.
    int ProcessCommand(CCommandRoot* command, CLayerManagerBase* lowerLayer, uint32_t lowerLayerHandle,
                       uintptr_t transactionHandle) override;
    bool InitErrorHandling() override;
    // Carries a new host time-out to the Kora2 that is the gateway to the addressed node
    // ("GatewayNodeId" of the handle, when it is set and differs from "NodeId"); true without a
    // device access otherwise.
    int WriteIfDifferent(CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle, uintptr_t transactionHandle,
                         uint32_t value) override;

    // Takes the gateway lock for the command's owner, runs the row of its id and releases the
    // lock; an id without a row answers 0 and leaves the command Idle.
    int DispatchCommand(CCommandRoot* command, CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle,
                        uintptr_t transactionHandle);

    // The table in ascending id order.
    static std::span<const Row> Rows();

protected:
    // Takes the gateway lock for the command's owner, runs the row of its id from the table and
    // releases the lock; an id without a row answers 0 and leaves the command Idle.
    template <class TGateway>
    int DispatchFrom(TGateway& gateway, std::span<const SKora2Row<TGateway>> rows, CCommandRoot* command,
                     CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle, uintptr_t transactionHandle);
    // Runs the row: its prelude, then its handler or its objects.
    template <class TGateway>
    int RunRow(TGateway& gateway, const SKora2Row<TGateway>& row, CCommandRoot& command, const SDcsRoute& route);
    // The objects in order: reads to returns 0, 1, ..., writes from inputs firstInput, ...
    int Transfer(std::span<const SKora2Object> objects, int firstInput, CCommandRoot& command,
                 const SKora2Call& call);
    // Every return of a fixed width set to 0.
    static void ClearReturns(CCommandRoot& command);
    // Writes 15, then 14 down to 0, to (index, subIndex) until the device takes one; the error of
    // the last write when it takes none.
    int ReleaseFunction(const SKora2Call& call, uint16_t index, uint8_t subIndex, CErrorInfo* errorInfo);
    // Frees the channel of input 0 (ReleaseFunction on its sub of functionObject), then clears the
    // bit in the mask word; the result is set.
    int DeactivateFunction(CCommandRoot& command, const SKora2Call& call, uint16_t functionObject,
                           uint16_t maskObject, uint8_t maskSubIndex, uint16_t bit);
    // The result, then the returns in order from index 0.
    static int Finish(CCommandRoot& command, int ok, const CErrorInfo& errorInfo,
                      std::initializer_list<uint64_t> returns = {});

public:
    // The handlers, by command set.
    // 0x1 CanOpen, 0x4 Device, 0x7 Firmware, 0xF Gateway.
    int GetObject(CCommandRoot& command, const SKora2Call& call);
    int SetObject(CCommandRoot& command, const SKora2Call& call);
    int Restore(CCommandRoot& command, const SKora2Call& call);
    int RestoreFactory(CCommandRoot& command, const SKora2Call& call);
    int Store(CCommandRoot& command, const SKora2Call& call);
    int RequestCANFrame(CCommandRoot& command, const SKora2Call& call);
    int SendCANFrame(CCommandRoot& command, const SKora2Call& call);
    int ReadCANFrame(CCommandRoot& command, const SKora2Call& call);
    int SendNMTService(CCommandRoot& command, const SKora2Call& call);
    int SendLSSFrame(CCommandRoot& command, const SKora2Call& call);
    int ReadLSSFrame(CCommandRoot& command, const SKora2Call& call);
    int GetSerialNumber(CCommandRoot& command, const SKora2Call& call);
    int GetGatewaySetting(CCommandRoot& command, const SKora2Call& call);
    int SetGatewaySetting(CCommandRoot& command, const SKora2Call& call);
    // 0x2 Configuration.
    int SetDcMotorParameterEx(CCommandRoot& command, const SKora2Call& call);
    int SetEcMotorParameterEx(CCommandRoot& command, const SKora2Call& call);
    int SetSensorType(CCommandRoot& command, const SKora2Call& call);
    int SetIncEncoderParameter(CCommandRoot& command, const SKora2Call& call);
    int SetHallSensorParameter(CCommandRoot& command, const SKora2Call& call);
    int SetSsiAbsEncoderParameter(CCommandRoot& command, const SKora2Call& call);
    int GetSsiAbsEncoderParameter(CCommandRoot& command, const SKora2Call& call);
    int SetControllerGain(CCommandRoot& command, const SKora2Call& call);
    int GetControllerGain(CCommandRoot& command, const SKora2Call& call);
    // 0x5 ErrorHandling, 0xD Scanning.
    int ResetDevice(CCommandRoot& command, const SKora2Call& call);
    int ScanningResetDevice(CCommandRoot& command, const SKora2Call& call);
    int WaitForReboot(CCommandRoot& command, const SKora2Call& call);
    int GetDeviceErrorCode(CCommandRoot& command, const SKora2Call& call);
    int ReadDeviceName(CCommandRoot& command, const SKora2Call& call);
    int WriteNodeId(CCommandRoot& command, const SKora2Call& call);
    int ReadTransferRate(CCommandRoot& command, const SKora2Call& call);
    int WriteTransferRate(CCommandRoot& command, const SKora2Call& call);
    int IsIdentifySupported(CCommandRoot& command, const SKora2Call& call);
    int StartIdentify(CCommandRoot& command, const SKora2Call& call);
    int StopIdentify(CCommandRoot& command, const SKora2Call& call);
    // 0x8 InputsOutputs.
    int DigitalInputConfiguration(CCommandRoot& command, const SKora2Call& call);
    int DigitalOutputConfiguration(CCommandRoot& command, const SKora2Call& call);
    int AnalogInputConfiguration(CCommandRoot& command, const SKora2Call& call);
    int GetAnalogInput(CCommandRoot& command, const SKora2Call& call);
    int GetAnalogInputVoltage(CCommandRoot& command, const SKora2Call& call);
    int GetAnalogInputState(CCommandRoot& command, const SKora2Call& call);
    int SetAnalogOutput(CCommandRoot& command, const SKora2Call& call);
    int SetAnalogOutputVoltage(CCommandRoot& command, const SKora2Call& call);
    int ActivatePositionMarker(CCommandRoot& command, const SKora2Call& call);
    int DeactivatePositionMarker(CCommandRoot& command, const SKora2Call& call);
    int ReadPositionMarkerCapturedPosition(CCommandRoot& command, const SKora2Call& call);
    // 0xA OperationMode.
    int SetCurrentMustEx(CCommandRoot& command, const SKora2Call& call);
    int ActivateAnalogCurrentSetpoint(CCommandRoot& command, const SKora2Call& call);
    int ActivateAnalogVelocitySetpoint(CCommandRoot& command, const SKora2Call& call);
    int ActivateAnalogPositionSetpoint(CCommandRoot& command, const SKora2Call& call);
    int DeactivateAnalogCurrentSetpoint(CCommandRoot& command, const SKora2Call& call);
    int FindHome(CCommandRoot& command, const SKora2Call& call);
    int MoveToPosition(CCommandRoot& command, const SKora2Call& call);
    // 0xE StateMachine.
    int GetFaultState(CCommandRoot& command, const SKora2Call& call);
    int ClearFault(CCommandRoot& command, const SKora2Call& call);
    int GetDisableState(CCommandRoot& command, const SKora2Call& call);
    int SetDisableState(CCommandRoot& command, const SKora2Call& call);
    int GetEnableState(CCommandRoot& command, const SKora2Call& call);
    int SetEnableState(CCommandRoot& command, const SKora2Call& call);
    int GetQuickStopState(CCommandRoot& command, const SKora2Call& call);
    int SetQuickStopState(CCommandRoot& command, const SKora2Call& call);

private:
    // Restore (sub 1) or restore factory (sub 4), with the time-outs raised around the write.
    int RestoreParameters(CCommandRoot& command, const SKora2Call& call, uint8_t subIndex, bool restoreDeviceTimeout);
    // The motor data of the Ex commands after the check that both currents fit 16 bits.
    int SetMotorParameterEx(CCommandRoot& command, const SKora2Call& call, bool polePairs);
    // The other writes of a position-sensor command, then its polarity bit.
    int SetPolarity(CCommandRoot& command, const SKora2Call& call, std::span<const SKora2Object> writes,
                    uint16_t bit, int polarityInput);
    // The function value to 0x207B sub n, then the scaling and offset of the set-point object.
    int ActivateAnalogSetpoint(CCommandRoot& command, const SKora2Call& call, uint16_t function, uint16_t object,
                               uint8_t offsetSize);
    // The state-code predicate of a Get...State handler on the decoded state.
    int AnswerState(CCommandRoot& command, const SKora2Call& call, bool (*predicate)(uint16_t statusword));
    // The configuration object, then each function-bit register by its Boolean input.
    int ConfigureFunction(CCommandRoot& command, const SKora2Call& call, uint16_t configurationObject,
                          std::span<const SKora2Object> registers);

    // The device's serial time-out last read by WriteIfDifferent.
    uint32_t m_deviceTimeoutCell = 0;
};

template <class TGateway>
int CGatewayDriveToKora2::RunRow(TGateway& gateway, const SKora2Row<TGateway>& row, CCommandRoot& command,
                                 const SDcsRoute& route)
{
    SKora2Call call{route, 0};
    if (row.prelude != EKora2Prelude::None)
    {
        CErrorInfo errorInfo;
        bool ok = true;
        if (row.prelude == EKora2Prelude::NodeAndManager && route.dcsManager == nullptr)
        {
            SetGatewayError(ErrorCode::kInternal, &errorInfo);
            ok = false;
        }
        if (ok)
        {
            ok = ::GetNodeId(this, &command, route.dcsManager, route.dcsHandle, call.nodeId, &errorInfo);
        }
        if (!ok)
        {
            command.SetResult(0, &errorInfo);
            ClearReturns(command);
            return 0;
        }
    }
    if (row.handler != nullptr)
    {
        return (gateway.*row.handler)(command, call);
    }
    return Transfer(row.objects, row.firstInput, command, call);
}

template <class TGateway>
int CGatewayDriveToKora2::DispatchFrom(TGateway& gateway, std::span<const SKora2Row<TGateway>> rows,
                                       CCommandRoot* command, CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle,
                                       uintptr_t transactionHandle)
{
    if (command == nullptr || !Lock(command))
    {
        return 0;
    }
    int result = 0;
    if (const SKora2Row<TGateway>* row = FindKora2Row(rows, command->GetCommandId()))
    {
        result = RunRow(gateway, *row, *command, SDcsRoute{dcsManager, dcsHandle, transactionHandle});
    }
    Unlock(command);
    return result;
}
