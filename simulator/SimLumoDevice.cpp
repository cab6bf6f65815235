/*
 * Joins a CiA 402 state machine and an axis motion to the object dictionary. A controlword goes to
 * the state machine first and then to the motion, and ShowState writes the combined result into
 * the statusword. The same refresh follows passing time, a mode change, a reset and a device
 * error, so the statusword is derived and not a state of its own.
 */
#include "simulator/SimLumoDevice.h"

namespace
{
constexpr uint16_t kNodeId = 0x2000;
constexpr uint16_t kControlword = 0x6040;
constexpr uint16_t kStatusword = 0x6041;
constexpr uint16_t kModesOfOperation = 0x6060;
constexpr uint16_t kModesOfOperationDisplay = 0x6061;
constexpr uint16_t kHomePosition = 0x2081;
constexpr uint16_t kNewSetPointBit = 0x0010;
} // namespace

// The motion works on the base's m_dictionary, which exists by then because the base is built
// before the members.
CSimLumoDevice::CSimLumoDevice(CSimObjectDictionary dictionary)
    : CSimDevice(std::move(dictionary)), m_motion(m_dictionary, kHomePosition)
{
    // Called in the constructor, this runs this class's own OnReset, so the statusword is right
    // before the first request.
    OnReset();
}

bool CSimLumoDevice::Validate(CStdStr& error) const
{
    return CSimDevice::Validate(error) && CheckIntegerObject(kNodeId, 0, false, error) &&
           CheckIntegerObject(kControlword, 0, false, error) && CheckIntegerObject(kStatusword, 0, false, error) &&
           CheckIntegerObject(kModesOfOperation, 0, false, error) && m_motion.Validate(error);
}

void CSimLumoDevice::Advance(uint64_t nowMicroseconds)
{
    CSimDevice::Advance(nowMicroseconds);
    // The base advances first, because the motion is brought up to the time that GetNow then
    // returns.
    m_motion.AdvanceTo(GetNow(), IsOperationEnabled());
    ShowState();
}

uint8_t CSimLumoDevice::GetNodeId() const
{
    const CSimObject* nodeId = m_dictionary.Get(kNodeId, 0);
    return nodeId != nullptr ? static_cast<uint8_t>(nodeId->GetUnsigned()) : 0;
}

bool CSimLumoDevice::IsVolatileObject(uint16_t index) const
{
    return index == kControlword || index == kStatusword || index == kModesOfOperationDisplay ||
           CSimDevice::IsVolatileObject(index);
}

void CSimLumoDevice::AfterWrite(CSimObject& object)
{
    if (object.m_subIndex != 0)
    {
        return;
    }
    if (object.m_index == kControlword)
    {
        // The state has to be taken before the controlword is applied, or leaving Fault could not
        // be noticed.
        const bool wasInFault = m_stateMachine.GetState() == ESimCiA402State::Fault;
        const auto controlword = static_cast<uint16_t>(object.GetUnsigned());
        m_stateMachine.ApplyControlword(controlword);
        if (wasInFault && m_stateMachine.GetState() != ESimCiA402State::Fault)
        {
            // A fault reset clears the errors that caused the fault; their history stays.
            ClearErrorRegister();
        }
        // The motion gets the word first without the bit and then with it, so it sees a fresh rise
        // each time. Two writes of 0x001F in a row reach it as 0x000F, 0x001F, 0x000F, 0x001F.
        if ((controlword & kNewSetPointBit) != 0)
        {
            // The drive takes a set-point with every controlword that carries the new set-point
            // bit: a host writes one such controlword per move, none in between.
            m_motion.ApplyControlword(static_cast<uint16_t>(controlword & ~kNewSetPointBit), IsOperationEnabled());
        }
        m_motion.ApplyControlword(controlword, IsOperationEnabled());
        ShowState();
    }
    else if (object.m_index == kModesOfOperation)
    {
        // The simulated drive changes its mode at once.
        if (CSimObject* display = m_dictionary.Get(kModesOfOperationDisplay, 0))
        {
            display->SetUnsigned(object.GetUnsigned());
        }
        ShowState();
    }
}

void CSimLumoDevice::OnReset()
{
    m_stateMachine.Reset();
    m_motion.Reset(GetNow());
    ShowState();
}

void CSimLumoDevice::OnDeviceError()
{
    m_stateMachine.RaiseFault();
    m_motion.Stop();
    ShowState();
}

bool CSimLumoDevice::IsOperationEnabled() const
{
    return m_stateMachine.GetState() == ESimCiA402State::OperationEnabled;
}

void CSimLumoDevice::ShowState()
{
    if (CSimObject* statusword = m_dictionary.Get(kStatusword, 0))
    {
        // State bits and motion bits are joined anew each time, so whatever changes either part
        // has to call ShowState afterwards.
        statusword->SetUnsigned(m_stateMachine.GetStatusword() | m_motion.GetStatusBits(IsOperationEnabled()));
    }
}
