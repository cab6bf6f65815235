/*
 * Simulates a drive of up to kMaxAxes axes and keeps a record of the requests and LSS frames it
 * receives. AfterWrite passes a written controlword to ApplyControlword, which steps the state
 * machine of that axis, and ShowState then builds the statusword from the result. The flags in
 * m_axes hold what the state machine does not know, namely the set-point handshake and the target.
 * Validate has to succeed before requests are taken, because SetRecord uses the record objects
 * without a null check.
 */
#include "simulator/SimDektDevice.h"

#include "simulator/SimBytes.h"

namespace
{
constexpr uint8_t kRequestNumber = 1;
constexpr uint8_t kLssLow = 2;
constexpr uint8_t kLssHigh = 3;
constexpr size_t kLssHalf = 4;

constexpr uint16_t kControlword = 0x6040;
constexpr uint16_t kStatusword = 0x6041;
constexpr uint16_t kPositionActual = 0x6064;
constexpr uint16_t kTargetPosition = 0x607A;
constexpr uint16_t kAxisStride = 0x800;
constexpr uint16_t kNewSetPoint = 0x0010;
constexpr uint16_t kTargetReachedBit = 0x0400;
constexpr uint16_t kSetPointAcknowledgeBit = 0x1000;
} // namespace

CSimDektDevice::CSimDektDevice(CSimObjectDictionary dictionary)
    : CSimDevice(std::move(dictionary))
{
    // This class's part does not exist yet while the base is constructed, so the axes and their
    // statuswords get their first state here.
    OnReset();
}

bool CSimDektDevice::Validate(CStdStr& error) const
{
    if (!CSimDevice::Validate(error))
    {
        return false;
    }
    for (uint8_t sub : {kRequestNumber, kLssLow, kLssHigh})
    {
        if (!CheckIntegerObject(kLineRecord, sub, true, error))
        {
            return false;
        }
        if (m_dictionary.Get(kLineRecord, sub)->m_maxSize < kLssHalf)
        {
            error.Format("object 0x%04X sub %u must hold 4 bytes", kLineRecord, sub);
            return false;
        }
    }
    // The counter is wider than a subindex, since a uint8_t would wrap from 255 to 0 and the loop
    // would never end.
    for (unsigned sub = 0; sub <= 0xFF; ++sub)
    {
        const CSimObject* script = m_dictionary.Get(kScriptedAnswers, static_cast<uint8_t>(sub));
        if (script != nullptr && script->m_type != ESimDataType::Domain)
        {
            error.Format("object 0x%04X sub %u, a scripted answer, must be a Domain", kScriptedAnswers, sub);
            return false;
        }
    }
    return true;
}

bool CSimDektDevice::TakeRequest(std::vector<uint8_t>& scriptedAnswer)
{
    ++m_requestNumber;
    SetRecord(kRequestNumber, m_requestNumber);
    const CSimObject* script =
        m_requestNumber <= 0xFF ? m_dictionary.Get(kScriptedAnswers, static_cast<uint8_t>(m_requestNumber)) : nullptr;
    if (script == nullptr)
    {
        return false;
    }
    scriptedAnswer = script->m_value;
    return true;
}

void CSimDektDevice::SendLssFrame(const uint8_t* frame)
{
    // Frame bytes 0 to 3 go to the first object and 4 to 7 to the second, little-endian: 04 01 00
    // 00 reads as 0x00000104.
    SetRecord(kLssLow, GetSimLittleEndian(frame, kLssHalf));
    SetRecord(kLssHigh, GetSimLittleEndian(frame + kLssHalf, kLssHalf));
}

void CSimDektDevice::SetRecord(uint8_t subIndex, uint64_t value)
{
    m_dictionary.Get(kLineRecord, subIndex)->SetUnsigned(value);
}

// Counts the statuswords 0x6041, 0x6841 and so on up to the first gap; an axis beyond a gap is not
// counted.
size_t CSimDektDevice::AxisCount() const
{
    size_t axes = 0;
    while (axes < kMaxAxes && m_dictionary.Get(static_cast<uint16_t>(kStatusword + kAxisStride * axes), 0) != nullptr)
    {
        ++axes;
    }
    return axes;
}

bool CSimDektDevice::IsVolatileObject(uint16_t index) const
{
    // A remainder of 0 is the controlword of an axis and 1 its statusword, as 0x6841 - 0x6040 =
    // 0x801 shows for axis 1.
    const bool axisWord = index >= kControlword && (index - kControlword) % kAxisStride <= 1 &&
                          static_cast<size_t>((index - kControlword) / kAxisStride) < kMaxAxes;
    return axisWord || CSimDevice::IsVolatileObject(index);
}

void CSimDektDevice::AfterWrite(CSimObject& object)
{
    // The lower bound is needed besides the remainder: 0x5840 lies exactly one stride below and
    // would also leave 0.
    if (object.m_subIndex != 0 || object.m_index < kControlword || (object.m_index - kControlword) % kAxisStride != 0)
    {
        return;
    }
    const size_t axis = (object.m_index - kControlword) / kAxisStride;
    if (axis < AxisCount())
    {
        ApplyControlword(axis, static_cast<uint16_t>(object.GetUnsigned()));
    }
}

void CSimDektDevice::ApplyControlword(size_t axis, uint16_t controlword)
{
    SAxis& state = m_axes[axis];
    // Read before the step, because only leaving the Fault state clears the error register.
    const bool wasInFault = state.stateMachine.GetState() == ESimCiA402State::Fault;
    state.stateMachine.ApplyControlword(controlword);
    if (wasInFault && state.stateMachine.GetState() != ESimCiA402State::Fault)
    {
        ClearErrorRegister();
    }
    const bool enabled = state.stateMachine.GetState() == ESimCiA402State::OperationEnabled;
    const bool setPoint = (controlword & kNewSetPoint) != 0;
    // Only the rise of the bit starts a move, so writing the same controlword twice moves the axis
    // once.
    if (enabled && setPoint && !state.setPoint)
    {
        // The simulated axis reaches its target at once.
        const auto offset = static_cast<uint16_t>(kAxisStride * axis);
        const CSimObject* target = m_dictionary.Get(static_cast<uint16_t>(kTargetPosition + offset), 0);
        if (CSimObject* position = m_dictionary.Get(static_cast<uint16_t>(kPositionActual + offset), 0);
            target != nullptr && position != nullptr)
        {
            position->SetUnsigned(target->GetUnsigned());
        }
        state.acknowledged = true;
        state.targetReached = true;
    }
    // Lowering the bit ends the handshake, while target reached stays set as long as the axis is
    // enabled.
    if (!setPoint)
    {
        state.acknowledged = false;
    }
    if (!enabled)
    {
        state.targetReached = false;
    }
    // Remembered even while disabled: a bit raised before enabling starts no move until it has
    // been lowered and raised again.
    state.setPoint = setPoint;
    ShowState(axis);
}

void CSimDektDevice::ShowState(size_t axis)
{
    // An axis without a statusword is passed over, which lets the reset and error loops run over
    // all kMaxAxes.
    if (CSimObject* statusword = m_dictionary.Get(static_cast<uint16_t>(kStatusword + kAxisStride * axis), 0))
    {
        const SAxis& state = m_axes[axis];
        statusword->SetUnsigned(state.stateMachine.GetStatusword() | (state.acknowledged ? kSetPointAcknowledgeBit : 0) |
                                (state.targetReached ? kTargetReachedBit : 0));
    }
}

void CSimDektDevice::OnReset()
{
    for (size_t axis = 0; axis < kMaxAxes; ++axis)
    {
        m_axes[axis] = SAxis();
        m_axes[axis].stateMachine.Reset();
        ShowState(axis);
    }
}

// A device error puts every axis into fault, not just one, and withdraws any set-point
// acknowledgement.
void CSimDektDevice::OnDeviceError()
{
    for (size_t axis = 0; axis < kMaxAxes; ++axis)
    {
        m_axes[axis].stateMachine.RaiseFault();
        m_axes[axis].acknowledged = false;
        ShowState(axis);
    }
}
