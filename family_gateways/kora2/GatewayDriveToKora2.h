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
#include "family_gateways/DcsDispatchingGateway.h"
#include "family_gateways/kora2/GatewayKMXtoKora2.h"
#include "family_gateways/kora2/Kora2CommandTable.h"

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <span>

class CCommandRoot;
class CDeviceCommandSetManager;
class CLayerManagerBase;

class CGatewayDriveToKora2 : public TDcsDispatchingGateway<CGatewayKMXtoKora2, CGatewayDriveToKora2>
{
public:
    // The name the trace lines around DispatchCommand carry.
    static constexpr const char* kTraceClassName = "CGatewayDriveToKora2";
    using Row = SKora2Row<CGatewayDriveToKora2>;

    // The family base, then the producer (layer 4, "GatewayDriveToKora2").
    CGatewayDriveToKora2();

    std::unique_ptr<CGateway> Clone() const override;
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

public:
    // The handlers, by command set.
    // 0x1 CanOpen, 0x4 Device, 0x7 Firmware, 0xF Gateway.
    int SetObject(CCommandRoot& command, const SKora2Call& call);
    int Restore(CCommandRoot& command, const SKora2Call& call);
    int RestoreFactory(CCommandRoot& command, const SKora2Call& call);
    int SendLSSFrame(CCommandRoot& command, const SKora2Call& call);
    int ReadLSSFrame(CCommandRoot& command, const SKora2Call& call);
    int GetGatewaySetting(CCommandRoot& command, const SKora2Call& call);
    int SetGatewaySetting(CCommandRoot& command, const SKora2Call& call);
    // 0x2 Configuration.
    int SetSensorType(CCommandRoot& command, const SKora2Call& call);
    int SetSsiAbsEncoderParameter(CCommandRoot& command, const SKora2Call& call);
    int GetSsiAbsEncoderParameter(CCommandRoot& command, const SKora2Call& call);
    int SetControllerGain(CCommandRoot& command, const SKora2Call& call);
    int GetControllerGain(CCommandRoot& command, const SKora2Call& call);
    // 0x5 ErrorHandling, 0xD Scanning.
    int IsIdentifySupported(CCommandRoot& command, const SKora2Call& call);
    int StartIdentify(CCommandRoot& command, const SKora2Call& call);
    int StopIdentify(CCommandRoot& command, const SKora2Call& call);
    // 0x8 InputsOutputs.
    int AnalogInputConfiguration(CCommandRoot& command, const SKora2Call& call);
    int GetAnalogInputState(CCommandRoot& command, const SKora2Call& call);
    int SetAnalogOutput(CCommandRoot& command, const SKora2Call& call);
    int SetAnalogOutputVoltage(CCommandRoot& command, const SKora2Call& call);
    // 0xA OperationMode.
    int ActivateAnalogCurrentSetpoint(CCommandRoot& command, const SKora2Call& call);
    int ActivateAnalogVelocitySetpoint(CCommandRoot& command, const SKora2Call& call);
    int ActivateAnalogPositionSetpoint(CCommandRoot& command, const SKora2Call& call);
    int DeactivateAnalogCurrentSetpoint(CCommandRoot& command, const SKora2Call& call);
    int MoveToPosition(CCommandRoot& command, const SKora2Call& call);
    // 0xE StateMachine.
    int ClearFault(CCommandRoot& command, const SKora2Call& call);
    int SetDisableState(CCommandRoot& command, const SKora2Call& call);

private:
    // Restore (sub 1) or restore factory (sub 4), with the time-outs raised around the write.
    int RestoreParameters(CCommandRoot& command, const SKora2Call& call, uint8_t subIndex, bool restoreDeviceTimeout);
    // The function value to 0x207B sub n, then the scaling and offset of the set-point object.
    int ActivateAnalogSetpoint(CCommandRoot& command, const SKora2Call& call, uint16_t function, uint16_t object,
                               uint8_t offsetSize);

    // The device's serial time-out last read by WriteIfDifferent.
    uint32_t m_deviceTimeoutCell = 0;
};
