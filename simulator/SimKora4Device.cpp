/*
 * Ties the state machine, the axis motion and the data recorder together over one object
 * dictionary. Written objects take effect in AfterWrite and time passes in Advance, while
 * ShowState composes the statusword from the state machine and the motion. The motion is told with
 * each step whether operation is enabled, so the state machine has to change first and ShowState
 * has to come after both.
 */
#include "simulator/SimKora4Device.h"

namespace
{
constexpr uint16_t kControlword = 0x6040;
constexpr uint16_t kStatusword = 0x6041;
constexpr uint16_t kModesOfOperation = 0x6060;
constexpr uint16_t kModesOfOperationDisplay = 0x6061;
constexpr uint16_t kNodeId = 0x2000;

constexpr uint16_t kTouchProbeFunction = 0x60B8;
constexpr uint16_t kTouchProbeStatus = 0x60B9;
constexpr uint16_t kPositiveEdgeCounter = 0x60D5;
constexpr uint16_t kNegativeEdgeCounter = 0x60D6;
constexpr uint64_t kTouchProbeEnabled = 0x0001;
} // namespace

CSimKora4Device::CSimKora4Device(CSimObjectDictionary dictionary)
    : CSimDevice(std::move(dictionary)), m_motion(m_dictionary), m_recorder(m_dictionary), m_nodeId(0)
{
    // Inside a constructor this virtual call runs this class's own OnReset. It loads the axis
    // position and the node id from the dictionary.
    OnReset();
}

bool CSimKora4Device::Validate(CStdStr& error) const
{
    if (!CSimDevice::Validate(error) || !CheckIntegerObject(kControlword, 0, true, error) ||
        !CheckIntegerObject(kStatusword, 0, true, error) || !CheckIntegerObject(kNodeId, 0, true, error) ||
        !CheckIntegerObject(kModesOfOperation, 0, false, error) || !m_motion.Validate(error) ||
        !m_recorder.Validate(error))
    {
        return false;
    }
    for (uint16_t index : {kTouchProbeFunction, kTouchProbeStatus, kPositiveEdgeCounter, kNegativeEdgeCounter})
    {
        if (!CheckIntegerObject(index, 0, false, error))
        {
            return false;
        }
    }
    return true;
}

void CSimKora4Device::Advance(uint64_t nowMicroseconds)
{
    CSimDevice::Advance(nowMicroseconds);
    // Each sample sees the axis and the statusword as they were at its time.
    uint64_t sampleTime = 0;
    // With samples due at 2 and 6 ms and a call at 10 ms, the axis steps to 2, 6 and then 10 ms.
    // Going to 10 ms first would give both samples the final position, since AdvanceTo does not go
    // back in time.
    while (m_recorder.GetDueSample(GetNow(), sampleTime))
    {
        m_motion.AdvanceTo(sampleTime, IsOperationEnabled());
        ShowState();
        m_recorder.TakeSample();
    }
    m_motion.AdvanceTo(GetNow(), IsOperationEnabled());
    ShowState();
    m_recorder.Publish();
}

// Until this runs, a write to 0x2000 leaves GetNodeId unchanged. Just the low byte counts: 0x0105
// gives node 5.
void CSimKora4Device::ResetCommunication()
{
    const CSimObject* nodeId = m_dictionary.Get(kNodeId, 0);
    m_nodeId = nodeId != nullptr ? static_cast<uint8_t>(nodeId->GetUnsigned()) : 0;
}

uint8_t CSimKora4Device::GetNodeId() const
{
    return m_nodeId;
}

bool CSimKora4Device::IsVolatileObject(uint16_t index) const
{
    return index == kControlword || index == kStatusword || index == CSimDataRecorder::kControlIndex ||
           CSimDevice::IsVolatileObject(index);
}

bool CSimKora4Device::IsOperationEnabled() const
{
    return m_stateMachine.GetState() == ESimCiA402State::OperationEnabled;
}

void CSimKora4Device::AfterWrite(CSimObject& object)
{
    // Handled ahead of the subindex filter below, so the recorder's control works whatever its
    // subindex is.
    if (object.m_index == CSimDataRecorder::kControlIndex && object.m_subIndex == CSimDataRecorder::kControlSubIndex)
    {
        m_recorder.ApplyControl(static_cast<uint16_t>(object.GetUnsigned()), GetNow());
        m_recorder.Publish();
        return;
    }
    if (object.m_subIndex != 0)
    {
        return;
    }
    if (object.m_index == kControlword)
    {
        // Has to be read before the controlword is applied, as the transition out of Fault shows
        // only by comparing both states.
        const bool wasInFault = m_stateMachine.GetState() == ESimCiA402State::Fault;
        const uint16_t controlword = static_cast<uint16_t>(object.GetUnsigned());
        m_stateMachine.ApplyControlword(controlword);
        if (wasInFault && m_stateMachine.GetState() != ESimCiA402State::Fault)
        {
            // A fault reset clears the errors that caused the fault; their history stays.
            ClearErrorRegister();
        }
        // The motion gets the state after the transition, so a controlword that leaves Operation
        // Enabled also stops the axis.
        m_motion.ApplyControlword(controlword, IsOperationEnabled());
        ShowState();
    }
    else if (object.m_index == kModesOfOperation)
    {
        // The simulated drive changes its mode at once.
        if (CSimObject* display = m_dictionary.Get(kModesOfOperationDisplay, 0))
        {
            // The motion takes its mode from this display object, not from 0x6060, and the status
            // bits depend on it.
            display->SetUnsigned(object.GetUnsigned());
        }
        ShowState();
    }
    else if (object.m_index == kTouchProbeFunction)
    {
        ApplyTouchProbeFunction(object.GetUnsigned());
    }
}

// Only bit 0 is evaluated. With status 0x0003, function 0x0011 leaves 0x0003, while 0x0010 sets
// the status and both counters to 0.
void CSimKora4Device::ApplyTouchProbeFunction(uint64_t function)
{
    const bool enabled = (function & kTouchProbeEnabled) != 0;
    if (CSimObject* status = m_dictionary.Get(kTouchProbeStatus, 0))
    {
        // Switched off, the probe forgets its captures.
        status->SetUnsigned(enabled ? (status->GetUnsigned() | kTouchProbeEnabled) : 0);
    }
    if (!enabled)
    {
        for (uint16_t index : {kPositiveEdgeCounter, kNegativeEdgeCounter})
        {
            if (CSimObject* counter = m_dictionary.Get(index, 0))
            {
                counter->SetUnsigned(0);
            }
        }
    }
}

void CSimKora4Device::OnReset()
{
    m_stateMachine.Reset();
    m_motion.Reset(GetNow());
    m_recorder.Reset();
    m_recorder.Publish();
    ShowState();
    ResetCommunication();
}

void CSimKora4Device::OnDeviceError()
{
    m_stateMachine.RaiseFault();
    m_motion.Stop();
    ShowState();
}

void CSimKora4Device::ShowState()
{
    if (CSimObject* statusword = m_dictionary.Get(kStatusword, 0))
    {
        // The whole word is rebuilt each time, so a motion bit disappears as soon as its condition
        // ends: 0x0027 with 0x0400 shows 0x0427.
        statusword->SetUnsigned(m_stateMachine.GetStatusword() | m_motion.GetStatusBits(IsOperationEnabled()));
    }
}
