/*
 * Simulates a CiA 402 drive on top of the object dictionary. CheckFamilyWrite judges a write and
 * AfterWrite acts on it, passing a controlword to the state machine, the motion and the
 * interpolated-position buffer in that order. Advance moves the axis as time passes. The
 * statusword is composed from the state machine and the motion, so each path that changes either
 * of them ends in ShowState. Parameter sets are copies of dictionary values held in memory by set
 * number.
 */
#include "simulator/SimTorvDevice.h"

#include "simulator/SimAbortCodes.h"
#include "simulator/SimBytes.h"

namespace
{
constexpr uint16_t kControlword = 0x6040;
constexpr uint16_t kStatusword = 0x6041;
constexpr uint16_t kModesOfOperation = 0x6060;
constexpr uint16_t kModesOfOperationDisplay = 0x6061;
constexpr uint16_t kHomePosition = 0x2081;

constexpr uint16_t kParameterSet = 0x2110;
constexpr uint8_t kStoreSet = 1;
constexpr uint8_t kLoadSet = 2;
constexpr uint8_t kSetNumber = 3;
// The letters of "save" as a little-endian number: 's' (0x73) is the lowest byte. The one below
// spells "load" in the same way.
constexpr uint32_t kSaveSignature = 0x65766173;
constexpr uint32_t kLoadSignature = 0x64616F6C;

// The channels' function code objects: digital inputs, digital outputs, analog inputs.
constexpr uint16_t kFunctionCodeObjects[] = {0x3142, 0x3151, 0x3161};
// The simulator's knob: the highest function code that the channels accept.
constexpr uint16_t kFunctionCodeLimit = 0x5F10;

constexpr int8_t kInterpolatedPositionMode = 7;
} // namespace

// The base class takes over the dictionary first; the motion and the buffer are then built on
// m_dictionary, not on the parameter that has been moved from.
CSimTorvDevice::CSimTorvDevice(CSimObjectDictionary dictionary)
    : CSimDevice(std::move(dictionary)), m_motion(m_dictionary, kHomePosition), m_ipmBuffer(m_dictionary)
{
    OnReset();
}

bool CSimTorvDevice::Validate(CStdStr& error) const
{
    if (!CSimDevice::Validate(error) || !CheckIntegerObject(kControlword, 0, false, error) ||
        !CheckIntegerObject(kStatusword, 0, false, error) || !CheckIntegerObject(kModesOfOperation, 0, false, error) ||
        !CheckIntegerObject(kFunctionCodeLimit, 0, false, error) || !m_motion.Validate(error))
    {
        return false;
    }
    for (uint8_t subIndex : {kStoreSet, kLoadSet, kSetNumber})
    {
        if (!CheckIntegerObject(kParameterSet, subIndex, false, error))
        {
            return false;
        }
    }
    for (const CSimIpmBuffer::SObject& object : CSimIpmBuffer::kIntegerObjects)
    {
        if (!CheckIntegerObject(object.index, object.subIndex, false, error))
        {
            return false;
        }
    }
    return true;
}

void CSimTorvDevice::Advance(uint64_t nowMicroseconds)
{
    CSimDevice::Advance(nowMicroseconds);
    // The motion runs up to the time the base class has just advanced to, and the statusword is
    // refreshed last to show the result.
    m_motion.AdvanceTo(GetNow(), IsOperationEnabled());
    ShowState();
}

bool CSimTorvDevice::IsVolatileObject(uint16_t index) const
{
    // Besides what the base class asks, this decides what parameter sets leave out. The set number
    // must be among it, or loading a set could change which set is selected.
    return index == kControlword || index == kStatusword || index == kParameterSet || index == kFunctionCodeLimit ||
           CSimIpmBuffer::IsVolatileObject(index) || CSimDevice::IsVolatileObject(index);
}

// Returns 0 to accept the write or the abort code that refuses it.
uint32_t CSimTorvDevice::CheckFamilyWrite(const CSimObject& object, const std::vector<uint8_t>& value)
{
    const uint64_t number = GetSimLittleEndian(value);
    if (object.m_index == kParameterSet && (object.m_subIndex == kStoreSet || object.m_subIndex == kLoadSet))
    {
        return number == (object.m_subIndex == kStoreSet ? kSaveSignature : kLoadSignature) ? 0 : kSimAbortStore;
    }
    // Without the knob there is no limit. Its presence is tested first because GetValue gives 0
    // for a missing object, which would refuse every code above 0. With a limit of 20, code 20
    // passes and 21 is refused.
    if (object.m_subIndex != 0 && m_dictionary.Get(kFunctionCodeLimit, 0) != nullptr)
    {
        for (uint16_t index : kFunctionCodeObjects)
        {
            if (object.m_index == index && number > GetValue(kFunctionCodeLimit, 0))
            {
                return kSimAbortValueTooHigh;
            }
        }
    }
    return m_ipmBuffer.CheckWrite(object);
}

void CSimTorvDevice::AfterWrite(CSimObject& object)
{
    if (object.m_index == kParameterSet)
    {
        if (object.m_subIndex == kStoreSet)
        {
            SaveParameterSet();
        }
        else if (object.m_subIndex == kLoadSet)
        {
            LoadParameterSet();
        }
        return;
    }
    if (m_ipmBuffer.AfterWrite(object) || object.m_subIndex != 0)
    {
        return;
    }
    if (object.m_index == kControlword)
    {
        // The state is noted before the controlword is applied, since leaving Fault can only be
        // seen by comparing before and after.
        const bool wasInFault = m_stateMachine.GetState() == ESimCiA402State::Fault;
        const uint16_t controlword = static_cast<uint16_t>(object.GetUnsigned());
        m_stateMachine.ApplyControlword(controlword);
        if (wasInFault && m_stateMachine.GetState() != ESimCiA402State::Fault)
        {
            // A fault reset clears the errors that caused the fault; their history stays.
            ClearErrorRegister();
        }
        // Must follow the state machine: IsOperationEnabled then tells the state this controlword
        // has just led to, so one that enables the drive already counts as enabled here.
        m_motion.ApplyControlword(controlword, IsOperationEnabled());
        // In the interpolated position mode the set-point bit runs the buffer's trajectory.
        const bool interpolating =
            static_cast<int8_t>(GetValue(kModesOfOperationDisplay, 0)) == kInterpolatedPositionMode;
        m_ipmBuffer.ApplyControlword(controlword, interpolating, IsOperationEnabled());
        ShowState();
    }
    else if (object.m_index == kModesOfOperation)
    {
        // The simulated drive changes its mode at once.
        SetValue(kModesOfOperationDisplay, 0, object.GetUnsigned());
        ShowState();
    }
}

// Also called by the constructor to give the first state. Stored parameter sets are not touched,
// so they outlast a reset.
void CSimTorvDevice::OnReset()
{
    m_stateMachine.Reset();
    m_motion.Reset(GetNow());
    m_ipmBuffer.Reset();
    ShowState();
}

void CSimTorvDevice::OnDeviceError()
{
    // The fault is raised first, then both sources of movement are stopped, so the statusword
    // shown at the end has the fault and the halted motion together.
    m_stateMachine.RaiseFault();
    m_motion.Stop();
    m_ipmBuffer.Stop();
    ShowState();
}

bool CSimTorvDevice::IsOperationEnabled() const
{
    return m_stateMachine.GetState() == ESimCiA402State::OperationEnabled;
}

void CSimTorvDevice::ShowState()
{
    SetValue(kStatusword, 0, m_stateMachine.GetStatusword() | m_motion.GetStatusBits(IsOperationEnabled()));
}

// A missing object reads as 0, so a caller that must tell the two apart has to look the object up
// itself.
uint64_t CSimTorvDevice::GetValue(uint16_t index, uint8_t subIndex) const
{
    const CSimObject* object = m_dictionary.Get(index, subIndex);
    return object != nullptr ? object->GetUnsigned() : 0;
}

void CSimTorvDevice::SetValue(uint16_t index, uint8_t subIndex, uint64_t value)
{
    if (CSimObject* object = m_dictionary.Get(index, subIndex))
    {
        object->SetUnsigned(value);
    }
}

uint8_t CSimTorvDevice::GetParameterSet() const
{
    return static_cast<uint8_t>(GetValue(kParameterSet, kSetNumber));
}

void CSimTorvDevice::SaveParameterSet()
{
    // With 2 in 0x2110:3 this fills set 2, creating it on the first save and overwriting its
    // values on later ones.
    std::map<uint32_t, std::vector<uint8_t>>& set = m_parameterSets[GetParameterSet()];
    for (auto& [key, object] : m_dictionary.GetObjects())
    {
        if (object.m_access == ESimAccess::ReadWrite && !IsVolatileObject(object.m_index))
        {
            set[key] = object.m_value;
        }
    }
}

void CSimTorvDevice::LoadParameterSet()
{
    // A set never stored holds the configured values.
    const auto found = m_parameterSets.find(GetParameterSet());
    for (auto& [key, object] : m_dictionary.GetObjects())
    {
        if (object.m_access != ESimAccess::ReadWrite || IsVolatileObject(object.m_index))
        {
            continue;
        }
        // Decided object by object: one that the set lacks gets its default value even when the
        // set exists.
        const bool stored = found != m_parameterSets.end() && found->second.count(key) != 0;
        object.m_value = stored ? found->second.at(key) : object.m_defaultValue;
    }
    // The loop above writes values straight into the objects, so AfterWrite does not run for them.
    // What it would have updated, the displayed mode among it, is brought in line here.
    SetValue(kModesOfOperationDisplay, 0, GetValue(kModesOfOperation, 0));
    m_ipmBuffer.Show();
    ShowState();
}
