/*
 * Models the device control of a CiA 402 drive as a table of transitions. ApplyControlword deals
 * with faults and bit 7 first, then decodes the low four bits into a command and looks up the
 * current state and command in kTransitions. GetStatusword works from the state alone, so it shows
 * a change at once. From one controlword to the next only the state and bit 7 are kept, the latter
 * to recognise its rising edge.
 */
#include "simulator/SimCiA402StateMachine.h"

namespace
{
constexpr uint16_t kFaultResetBit = 0x0080;
constexpr uint16_t kVoltageEnabledBit = 0x0010;
constexpr uint16_t kQuickStopBit = 0x0020;
constexpr uint16_t kRemoteBit = 0x0200;

enum class ECommand
{
    None,
    Shutdown,
    SwitchOn,
    EnableOperation,
    DisableVoltage,
    QuickStop
};

// The device control command of controlword bits 0 to 3 (bit 7 is handled apart).
ECommand DecodeCommand(uint16_t controlword)
{
    const bool switchOn = (controlword & 0x0001) != 0;
    const bool enableVoltage = (controlword & 0x0002) != 0;
    const bool quickStopClear = (controlword & 0x0004) != 0;
    const bool enableOperation = (controlword & 0x0008) != 0;
    // The order of the tests sets the priority: a clear bit 1 wins over a clear bit 2, and both
    // win over the rest. So 0x0000 is DisableVoltage, 0x0002 QuickStop, 0x0006 Shutdown, 0x0007
    // SwitchOn and 0x000F EnableOperation.
    if (!enableVoltage)
    {
        return ECommand::DisableVoltage;
    }
    if (!quickStopClear)
    {
        return ECommand::QuickStop;
    }
    // Bit 3 does not count while bit 0 is clear, so 0x000E is a Shutdown too.
    if (!switchOn)
    {
        return ECommand::Shutdown;
    }
    return enableOperation ? ECommand::EnableOperation : ECommand::SwitchOn;
}

// One row of the table. The search stops at the first match, so a second row with the same state
// and command would have no effect.
struct CTransition
{
    ESimCiA402State from;
    ECommand command;
    ESimCiA402State to;
};

// The transitions of CiA 402 that a controlword starts; a command missing here leaves the state.
constexpr CTransition kTransitions[] =
{
    {ESimCiA402State::SwitchOnDisabled, ECommand::Shutdown, ESimCiA402State::ReadyToSwitchOn},          // 2
    {ESimCiA402State::ReadyToSwitchOn, ECommand::SwitchOn, ESimCiA402State::SwitchedOn},                // 3
    {ESimCiA402State::ReadyToSwitchOn, ECommand::EnableOperation, ESimCiA402State::OperationEnabled},   // 3 + 4
    {ESimCiA402State::ReadyToSwitchOn, ECommand::DisableVoltage, ESimCiA402State::SwitchOnDisabled},    // 7
    {ESimCiA402State::ReadyToSwitchOn, ECommand::QuickStop, ESimCiA402State::SwitchOnDisabled},         // 7
    {ESimCiA402State::SwitchedOn, ECommand::EnableOperation, ESimCiA402State::OperationEnabled},        // 4
    {ESimCiA402State::SwitchedOn, ECommand::Shutdown, ESimCiA402State::ReadyToSwitchOn},                // 6
    {ESimCiA402State::SwitchedOn, ECommand::DisableVoltage, ESimCiA402State::SwitchOnDisabled},         // 10
    {ESimCiA402State::SwitchedOn, ECommand::QuickStop, ESimCiA402State::SwitchOnDisabled},              // 10
    {ESimCiA402State::OperationEnabled, ECommand::SwitchOn, ESimCiA402State::SwitchedOn},               // 5
    {ESimCiA402State::OperationEnabled, ECommand::Shutdown, ESimCiA402State::ReadyToSwitchOn},          // 8
    {ESimCiA402State::OperationEnabled, ECommand::DisableVoltage, ESimCiA402State::SwitchOnDisabled},   // 9
    {ESimCiA402State::OperationEnabled, ECommand::QuickStop, ESimCiA402State::QuickStopActive},         // 11
    {ESimCiA402State::QuickStopActive, ECommand::DisableVoltage, ESimCiA402State::SwitchOnDisabled},    // 12
    {ESimCiA402State::QuickStopActive, ECommand::EnableOperation, ESimCiA402State::OperationEnabled},   // 16
};
} // namespace

CSimCiA402StateMachine::CSimCiA402StateMachine()
    : m_state(ESimCiA402State::SwitchOnDisabled), m_faultResetBit(false)
{
}

void CSimCiA402StateMachine::Reset()
{
    m_state = ESimCiA402State::SwitchOnDisabled;
    // With the bit forgotten, a controlword that still has bit 7 set counts as a new edge after
    // the reset.
    m_faultResetBit = false;
}

void CSimCiA402StateMachine::ApplyControlword(uint16_t controlword)
{
    const bool faultResetBit = (controlword & kFaultResetBit) != 0;
    const bool faultResetEdge = faultResetBit && !m_faultResetBit;
    // Stored in every state, before any return. If bit 7 was already set when the fault came,
    // sending 0x0080 again is no edge; the master must send it clear once, then set.
    m_faultResetBit = faultResetBit;
    if (m_state == ESimCiA402State::Fault)
    {
        // Transition 15; the simulated faults do not persist, so a reset always clears them.
        if (faultResetEdge)
        {
            // The other bits of this controlword are ignored: 0x0086 ends in SwitchOnDisabled, and
            // a Shutdown has to follow separately.
            m_state = ESimCiA402State::SwitchOnDisabled;
        }
        return;
    }
    if (faultResetBit)
    {
        // While bit 7 is set the drive takes no other command.
        return;
    }
    const ECommand command = DecodeCommand(controlword);
    // One controlword makes one step. From SwitchOnDisabled 0x000F finds no row and changes
    // nothing; after 0x0006 it leads straight to OperationEnabled.
    for (const CTransition& transition : kTransitions)
    {
        if (transition.from == m_state && transition.command == command)
        {
            m_state = transition.to;
            return;
        }
    }
}

void CSimCiA402StateMachine::RaiseFault()
{
    // Transitions 13 and 14: the reaction of a simulated drive takes no time.
    m_state = ESimCiA402State::Fault;
}

uint16_t CSimCiA402StateMachine::GetStatusword() const
{
    uint16_t state = 0;
    switch (m_state)
    {
    case ESimCiA402State::SwitchOnDisabled:
        state = 0x0040;
        break;
    case ESimCiA402State::ReadyToSwitchOn:
        state = 0x0001;
        break;
    case ESimCiA402State::SwitchedOn:
        state = 0x0003;
        break;
    case ESimCiA402State::OperationEnabled:
        state = 0x0007;
        break;
    case ESimCiA402State::QuickStopActive:
        // Returns early to leave bit 5 clear, the only difference from OperationEnabled: 0x0217
        // here against 0x0237 there.
        return 0x0007 | kVoltageEnabledBit | kRemoteBit;
    case ESimCiA402State::Fault:
        state = 0x0008;
        break;
    }
    // The remaining states share these three bits, so SwitchOnDisabled reads 0x0270 and Fault
    // 0x0238.
    return static_cast<uint16_t>(state | kQuickStopBit | kVoltageEnabledBit | kRemoteBit);
}
