// CBrelParameterDevice: the parameter device of the Brel drives (family "BREL"): its download rules, its safe-state
// handler, and a restart that withdraws the enabling input functions and lets the device leave its enabled state
// before the reset, without a GotoSafeState.
#pragma once

#include "exportimport/engine/devices/CANopenParameterDevice.h"

class CBrelParameterSafeStateHandler;

class CBrelParameterDevice : public CCANopenParameterDevice
{
public:
    CBrelParameterDevice();
    // Deletes the handler before the base parts.
    ~CBrelParameterDevice() override;

    // A new Brel device with the same wrapper and report.
    std::unique_ptr<CParameterDevice> Clone() const override;
    void AddClassTag() override;
    CParameterSafeStateHandler* GetSafeStateHandler() override;
    int CreateParameterExceptions() override;
    // Store, 333 ms, the input functions withdrawn, PrepareReset, then ResetDevice and
    // ClearDeviceErrors; a failed store or reset is the report's device error (kind 1).
    int StoreAndReset() override;
    // A device in state 2 or 3 is set to state 1; 0 without a wrapper or when the state cannot
    // be read.
    int PrepareReset() override;

private:
    std::unique_ptr<CBrelParameterSafeStateHandler> m_safeStateHandler;
};
