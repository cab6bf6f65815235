// The CiA 402 drive state machine of a simulated drive: the controlword's device control
// commands move it between the states, and the statusword shows the state the way a drive does
// (voltage enabled, remote, quick stop bit clear only while a quick stop is active). The
// transient states (not ready to switch on, fault reaction active) take no time in a simulated
// drive, so they are never shown.
#pragma once

#include <cstdint>

enum class ESimCiA402State
{
    SwitchOnDisabled,
    ReadyToSwitchOn,
    SwitchedOn,
    OperationEnabled,
    QuickStopActive,
    Fault
};

class CSimCiA402StateMachine
{
public:
    CSimCiA402StateMachine();

    // Power-on: the drive initialises itself and ends in Switch On Disabled.
    void Reset();
    // Runs the device control command of a controlword written by the host.
    void ApplyControlword(uint16_t controlword);
    // A device error: the fault reaction runs and the drive ends in Fault.
    void RaiseFault();

    ESimCiA402State GetState() const { return m_state; }
    uint16_t GetStatusword() const;

private:
    ESimCiA402State m_state;
    // Bit 7 of the last controlword: a fault reset acts on its rising edge.
    bool m_faultResetBit;
};
