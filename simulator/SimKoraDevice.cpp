/*
 * Connects the state machine, the axis and the recorder with the object dictionary. Host writes
 * arrive in AfterWrite, which passes them to the part concerned, while Advance moves the parts on
 * in time. The statusword is a stored value, so whatever changes the state machine or the axis has
 * to call ShowState afterwards.
 */
#include "simulator/SimKoraDevice.h"

#include "simulator/SimKora2Device.h"

namespace
{
constexpr uint16_t kControlword = 0x6040;
constexpr uint16_t kStatusword = 0x6041;
constexpr uint16_t kModesOfOperation = 0x6060;
constexpr uint16_t kModesOfOperationDisplay = 0x6061;
constexpr uint16_t kHomePosition = 0x2081;
// The recorder's control: a Kora drive stops it with 0, the recorder model at this value.
constexpr uint16_t kKoraRecorderStop = 0;
constexpr uint16_t kRecorderStop = 0xFFFE;

// The same value twice, but for different words: the first is a bit of the statusword, the second
// one of the controlword.
constexpr uint16_t kVoltageEnabledBit = 0x0010;
constexpr uint16_t kNewSetPointBit = 0x0010;

// The simulator's knobs: the highest function number the channels take, whether 0x2001 takes
// code 7 (both checked as on a Kora2 device), and the objects that each way of the serial wire
// does not serve.
constexpr uint16_t kFunctionLimit = 0x5F10;
constexpr uint16_t kTakesCode7 = 0x5F11;
constexpr uint16_t kWordTransferRefusals = 0x5F12;
constexpr uint16_t kSegmentRefusals = 0x5F13;
} // namespace

// The axis and the recorder are given m_dictionary, the base class's member, because the parameter
// has already been moved from.
CSimKoraDevice::CSimKoraDevice(CSimObjectDictionary dictionary)
    : CSimDevice(std::move(dictionary)), m_motion(m_dictionary, kHomePosition), m_recorder(m_dictionary)
{
    // A virtual call in the base constructor would not reach this class's override, so the start
    // state is set here.
    OnReset();
}

bool CSimKoraDevice::Validate(CStdStr& error) const
{
    // The checks stop at the first one that fails, so error tells the reason of that one.
    if (!CSimDevice::Validate(error) || !CheckIntegerObject(kControlword, 0, false, error) ||
        !CheckIntegerObject(kStatusword, 0, false, error) || !CheckIntegerObject(kModesOfOperation, 0, false, error) ||
        !CheckIntegerObject(kFunctionLimit, 0, false, error) || !CheckIntegerObject(kTakesCode7, 0, false, error) ||
        !m_motion.Validate(error) || !m_recorder.Validate(error))
    {
        return false;
    }
    for (const uint16_t knob : {kWordTransferRefusals, kSegmentRefusals})
    {
        for (uint8_t sub = 1; sub <= m_dictionary.GetArrayLength(knob); ++sub)
        {
            if (!CheckIntegerObject(knob, sub, true, error))
            {
                return false;
            }
        }
    }
    return true;
}

void CSimKoraDevice::Advance(uint64_t nowMicroseconds)
{
    CSimDevice::Advance(nowMicroseconds);
    m_motion.AdvanceTo(GetNow(), IsOperationEnabled());
    // The axis may just have reached its target, so the statusword is renewed before the recorder
    // moves on to the same time.
    ShowState();
    m_recorder.AdvanceTo(GetNow());
}

uint32_t CSimKoraDevice::CheckAccessWay(EAccessWay way, uint16_t index, uint8_t subIndex) const
{
    const uint16_t knob = way == EAccessWay::WordTransfer ? kWordTransferRefusals : kSegmentRefusals;
    // Object 0x6064 subindex 0, for example, is looked for as 0x606400.
    const uint64_t object = static_cast<uint64_t>(index) << 8 | subIndex;
    for (uint8_t sub = 1; sub <= m_dictionary.GetArrayLength(knob); ++sub)
    {
        if (GetValue(knob, sub) == object)
        {
            return kObjectMissingOnThisWay;
        }
    }
    return 0;
}

bool CSimKoraDevice::IsVolatileObject(uint16_t index) const
{
    // The list adds to what the base class calls volatile and takes nothing away from it.
    return index == kControlword || index == kStatusword || index == kFunctionLimit || index == kTakesCode7 ||
           index == kWordTransferRefusals || index == kSegmentRefusals ||
           index == CSimKora2Recorder::kControlIndex || CSimDevice::IsVolatileObject(index);
}

uint32_t CSimKoraDevice::CheckFamilyWrite(const CSimObject& object, const std::vector<uint8_t>& value)
{
    return CSimKora2Device::CheckKnobs(m_dictionary, object, value);
}

void CSimKoraDevice::AfterWrite(CSimObject& object)
{
    if (object.m_subIndex != 0)
    {
        return;
    }
    if (object.m_index == CSimKora2Recorder::kControlIndex)
    {
        // A host's 0 reaches the recorder as 0xFFFE; every other value is passed on unchanged.
        const auto control = static_cast<uint16_t>(object.GetUnsigned());
        m_recorder.ApplyControl(control == kKoraRecorderStop ? kRecorderStop : control, GetNow());
    }
    else if (object.m_index == kControlword)
    {
        ApplyControlword(static_cast<uint16_t>(object.GetUnsigned()));
    }
    else if (object.m_index == kModesOfOperation)
    {
        // The simulated drive changes its mode at once.
        if (CSimObject* display = m_dictionary.Get(kModesOfOperationDisplay, 0))
        {
            display->SetUnsigned(object.GetUnsigned());
        }
        // Bits 10 and 12 depend on the mode, so they have to be worked out again.
        ShowState();
    }
}

void CSimKoraDevice::ApplyControlword(uint16_t controlword)
{
    // The state is noted before the controlword takes effect, so that errors are cleared only by a
    // controlword that really leaves Fault.
    const bool wasInFault = m_stateMachine.GetState() == ESimCiA402State::Fault;
    m_stateMachine.ApplyControlword(controlword);
    if (wasInFault && m_stateMachine.GetState() != ESimCiA402State::Fault)
    {
        // A fault reset clears the errors that caused the fault; their history stays.
        ClearErrorRegister();
    }
    // If 0x1F follows 0x1F, the axis is given 0x0F first and then 0x1F. This has to come before
    // m_controlword is overwritten, as it compares the two.
    if ((controlword & kNewSetPointBit) != 0 && (m_controlword & kNewSetPointBit) != 0)
    {
        // Bit 4 set again is a new set-point: the axis sees the edge it needs.
        m_motion.ApplyControlword(static_cast<uint16_t>(controlword & ~kNewSetPointBit), IsOperationEnabled());
    }
    m_controlword = controlword;
    m_motion.ApplyControlword(controlword, IsOperationEnabled());
    ShowState();
}

void CSimKoraDevice::OnReset()
{
    m_stateMachine.Reset();
    m_motion.Reset(GetNow());
    m_recorder.Reset();
    // With the old controlword forgotten, the first one after a reset that has bit 4 set is an
    // ordinary rising edge.
    m_controlword = 0;
    ShowState();
}

void CSimKoraDevice::OnDeviceError()
{
    m_stateMachine.RaiseFault();
    // The axis is stopped before ShowState, which reads its bits for the statusword.
    m_motion.Stop();
    ShowState();
}

bool CSimKoraDevice::IsOperationEnabled() const
{
    return m_stateMachine.GetState() == ESimCiA402State::OperationEnabled;
}

void CSimKoraDevice::ShowState()
{
    if (CSimObject* statusword = m_dictionary.Get(kStatusword, 0))
    {
        // Bit 4 is removed first and the axis bits are added after it: 0x0037 with target reached
        // is shown as 0x0427.
        const auto state = static_cast<uint16_t>(m_stateMachine.GetStatusword() & ~kVoltageEnabledBit);
        statusword->SetUnsigned(state | m_motion.GetStatusBits(IsOperationEnabled()));
    }
}

uint64_t CSimKoraDevice::GetValue(uint16_t index, uint8_t subIndex) const
{
    const CSimObject* object = m_dictionary.Get(index, subIndex);
    // A missing object reads as 0, like a knob entry that names no object.
    return object != nullptr ? object->GetUnsigned() : 0;
}
