// CGatewayPlcToLumo2: the command table of a programmable "KORA2 P" device, 62 KMX ids over the
// Lumo2 family base: object access, CAN, NMT and LSS, identity and errors, inputs and outputs,
// store and restore, the scanning services and the PLC set (program control, variables by name
// and process images, GatewayPlcToLumo2Program.cpp). It owns the variable table that
// InitVariableTable loads.
#pragma once

#include "family_gateways/DcsDispatchingGateway.h"
#include "family_gateways/lumo/GatewayKMXtoLumo.h"
#include "family_gateways/lumo/GatewayKMXtoLumo2.h"
#include "family_gateways/lumo/VariableInfoFile.h"

#include <memory>
#include <span>

class CGatewayPlcToLumo2 : public TDcsDispatchingGateway<CGatewayKMXtoLumo2, CGatewayPlcToLumo2>
{
public:
    // The name the trace lines around DispatchCommand carry.
    static constexpr const char* kTraceClassName = "CGatewayPlcToLumo2";
    using Handler = int (CGatewayPlcToLumo2::*)(CCommandRoot& command, const SDcsRoute& route);
    // A row of the table: the handler of the id or, without one, the objects it moves (widths up
    // to 8 bytes).
    struct SRow
    {
        uint32_t commandId = 0;
        Handler handler = nullptr;
        CGatewayKMXtoLumo::EDirection direction = CGatewayKMXtoLumo::EDirection::Read;
        std::span<const CGatewayKMXtoLumo::SObject> objects{};
    };

    // The family base, then the producer (layer 4, "CGatewayPlcToLumo2").
    CGatewayPlcToLumo2();
    ~CGatewayPlcToLumo2() override;

    // A fresh gateway: no settings and no variable table are copied.
    std::unique_ptr<CGateway> Clone() const override;
    bool InitErrorHandling() override;

    // Takes the gateway lock, runs the row of the id and releases the lock; an id without a row
    // answers 0 and stays Idle.
    int DispatchCommand(CCommandRoot* command, CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle,
                        uintptr_t transactionHandle);

    static std::span<const SRow> Rows();
    // Null until the first InitVariableTable.
    const CVariableInfoFile* GetVariableFile() const { return m_variableFile.get(); }

    // Object access, store and restore, CAN network.
    int GetObject(CCommandRoot& command, const SDcsRoute& route);
    int SetObject(CCommandRoot& command, const SDcsRoute& route);
    int Store(CCommandRoot& command, const SDcsRoute& route);
    int Restore(CCommandRoot& command, const SDcsRoute& route);
    int RestoreFactory(CCommandRoot& command, const SDcsRoute& route);
    int RequestCanFrame(CCommandRoot& command, const SDcsRoute& route);
    int SendCanFrame(CCommandRoot& command, const SDcsRoute& route);
    int ReadCanFrame(CCommandRoot& command, const SDcsRoute& route);
    int SendNMTService(CCommandRoot& command, const SDcsRoute& route);
    int SendLSSFrame(CCommandRoot& command, const SDcsRoute& route);
    int ReadLssFrame(CCommandRoot& command, const SDcsRoute& route);
    // Device, errors, identity and scanning.
    int ResetDeviceHandler(CCommandRoot& command, const SDcsRoute& route);
    int WaitForRebootHandler(CCommandRoot& command, const SDcsRoute& route);
    int GetDeviceErrorCode(CCommandRoot& command, const SDcsRoute& route);
    int GotoSafeState(CCommandRoot& command, const SDcsRoute& route);
    int ReadDeviceName(CCommandRoot& command, const SDcsRoute& route);
    int WriteNodeId(CCommandRoot& command, const SDcsRoute& route);
    int ReadTransferRateHandler(CCommandRoot& command, const SDcsRoute& route);
    int WriteTransferRateHandler(CCommandRoot& command, const SDcsRoute& route);
    // Inputs and outputs.
    int DigitalInputConfiguration(CCommandRoot& command, const SDcsRoute& route);
    int DigitalOutputConfiguration(CCommandRoot& command, const SDcsRoute& route);
    int AnalogInputConfiguration(CCommandRoot& command, const SDcsRoute& route);
    int GetAnalogInput(CCommandRoot& command, const SDcsRoute& route);
    int SetAnalogOutput(CCommandRoot& command, const SDcsRoute& route);
    // The PLC set.
    int ColdstartPlc(CCommandRoot& command, const SDcsRoute& route);
    int WarmstartPlc(CCommandRoot& command, const SDcsRoute& route);
    int HotstartPlc(CCommandRoot& command, const SDcsRoute& route);
    int StopPlc(CCommandRoot& command, const SDcsRoute& route);
    int ErasePlc(CCommandRoot& command, const SDcsRoute& route);
    int GetPlcStatus(CCommandRoot& command, const SDcsRoute& route);
    int InitVariableTable(CCommandRoot& command, const SDcsRoute& route);
    int SetVariable(CCommandRoot& command, const SDcsRoute& route);
    int GetVariable(CCommandRoot& command, const SDcsRoute& route);
    int SetProcessInput(CCommandRoot& command, const SDcsRoute& route);
    int GetProcessOutput(CCommandRoot& command, const SDcsRoute& route);
    int SetProcessInputBit(CCommandRoot& command, const SDcsRoute& route);
    int GetProcessOutputBit(CCommandRoot& command, const SDcsRoute& route);
    int SetProcessInputImage(CCommandRoot& command, const SDcsRoute& route);
    int GetProcessOutputImage(CCommandRoot& command, const SDcsRoute& route);

protected:
    // Whether the gateway takes the command from the lower layer; the layer, when there is one,
    // must be a DCS manager, which comes back in dcsManager (null without a layer).
    bool AcceptDcsCommand(CCommandRoot* command, CLayerManagerBase* lowerLayer,
                          CDeviceCommandSetManager** dcsManager) const;

private:
    int RunRow(const SRow& row, CCommandRoot& command, const SDcsRoute& route);
    // Writes the code to the program control 0x1F51 sub 1, then polls 0x1001 every 500 ms until
    // the device answers (500 ms more) or the limit passed (the last poll's error).
    int ControlProgram(CCommandRoot& command, const SDcsRoute& route, uint8_t code, uint32_t limit);
    // Writes the configuration to (configurationIndex, channel), then sets or clears its bit in
    // each mask word from the Bool inputs that follow the configuration.
    int ConfigureChannel(CCommandRoot& command, const SDcsRoute& route, uint16_t configurationIndex,
                         std::span<const std::pair<uint16_t, uint8_t>> maskWords);
    // The selection address of the named variable (inputs 0 and 1) written to 0x2F71 sub 1.
    int SelectVariable(CCommandRoot& command, const SDcsRoute& route, SLumo2Node* node, CErrorInfo* errorInfo);
    int ProcessBit(CCommandRoot& command, const SDcsRoute& route, bool input);
    int ProcessElement(CCommandRoot& command, const SDcsRoute& route, bool input);
    int ProcessImage(CCommandRoot& command, const SDcsRoute& route, bool input);

    std::unique_ptr<CVariableInfoFile> m_variableFile;
};
