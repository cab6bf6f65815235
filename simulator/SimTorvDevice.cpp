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
constexpr uint32_t kSaveSignature = 0x65766173;
constexpr uint32_t kLoadSignature = 0x64616F6C;

// The channels' function code objects: digital inputs, digital outputs, analog inputs.
constexpr uint16_t kFunctionCodeObjects[] = {0x3142, 0x3151, 0x3161};
// The simulator's knob: the highest function code that the channels accept.
constexpr uint16_t kFunctionCodeLimit = 0x5F10;

constexpr uint16_t kIpmRecord = 0x20C1;
constexpr uint16_t kIpmStatus = 0x20C4;
constexpr uint8_t kIpmStatusWord = 1;
constexpr uint8_t kUnderflowLimit = 2;
constexpr uint8_t kOverflowLimit = 3;
constexpr uint16_t kIpmBuffer = 0x60C4;
constexpr uint8_t kMaxBufferSize = 1;
constexpr uint8_t kFreeBufferSize = 2;
constexpr uint8_t kBufferClear = 6;
constexpr int8_t kInterpolatedPositionMode = 7;

constexpr uint16_t kUnderflowWarningBit = 0x0001;
constexpr uint16_t kOverflowWarningBit = 0x0002;
constexpr uint16_t kOverflowErrorBit = 0x0200;
constexpr uint16_t kTrajectoryRunningBit = 0x8000;
constexpr uint16_t kNewSetPointBit = 0x0010;
constexpr uint16_t kHaltBit = 0x0100;
} // namespace

CSimTorvDevice::CSimTorvDevice(CSimObjectDictionary dictionary)
    : CSimDevice(std::move(dictionary)), m_motion(m_dictionary, kHomePosition), m_ipmRecords(0), m_ipmEnabled(true),
      m_ipmOverflow(false), m_trajectoryRunning(false), m_controlword(0)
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
    for (uint8_t subIndex : {kIpmStatusWord, kUnderflowLimit, kOverflowLimit})
    {
        if (!CheckIntegerObject(kIpmStatus, subIndex, false, error))
        {
            return false;
        }
    }
    for (uint8_t subIndex : {kMaxBufferSize, kFreeBufferSize, kBufferClear})
    {
        if (!CheckIntegerObject(kIpmBuffer, subIndex, false, error))
        {
            return false;
        }
    }
    return true;
}

void CSimTorvDevice::Advance(uint64_t nowMicroseconds)
{
    CSimDevice::Advance(nowMicroseconds);
    m_motion.AdvanceTo(GetNow(), IsOperationEnabled());
    ShowState();
}

bool CSimTorvDevice::IsVolatileObject(uint16_t index) const
{
    return index == kControlword || index == kStatusword || index == kParameterSet || index == kFunctionCodeLimit ||
           index == kIpmRecord || index == kIpmBuffer || CSimDevice::IsVolatileObject(index);
}

uint32_t CSimTorvDevice::CheckFamilyWrite(const CSimObject& object, const std::vector<uint8_t>& value)
{
    const uint64_t number = GetSimLittleEndian(value);
    if (object.m_index == kParameterSet && (object.m_subIndex == kStoreSet || object.m_subIndex == kLoadSet))
    {
        return number == (object.m_subIndex == kStoreSet ? kSaveSignature : kLoadSignature) ? 0 : kSimAbortStore;
    }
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
    if (object.m_index == kIpmRecord)
    {
        if (!m_ipmEnabled)
        {
            return kSimAbortDeviceState;
        }
        if (m_ipmRecords >= GetValue(kIpmBuffer, kMaxBufferSize))
        {
            // A record that finds no room is lost; the buffer reports it.
            m_ipmOverflow = true;
            ShowIpmBuffer();
            return kSimAbortDeviceState;
        }
    }
    return 0;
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
    if (object.m_index == kIpmRecord)
    {
        ++m_ipmRecords;
        ShowIpmBuffer();
        return;
    }
    if (object.m_index == kIpmBuffer && object.m_subIndex == kBufferClear)
    {
        ClearIpmBuffer(object.GetUnsigned() != 0);
        return;
    }
    if (object.m_index == kIpmStatus)
    {
        ShowIpmBuffer();
        return;
    }
    if (object.m_subIndex != 0)
    {
        return;
    }
    if (object.m_index == kControlword)
    {
        const bool wasInFault = m_stateMachine.GetState() == ESimCiA402State::Fault;
        const uint16_t controlword = static_cast<uint16_t>(object.GetUnsigned());
        const bool newSetPoint = (controlword & kNewSetPointBit) != 0 && (m_controlword & kNewSetPointBit) == 0;
        m_controlword = controlword;
        m_stateMachine.ApplyControlword(controlword);
        if (wasInFault && m_stateMachine.GetState() != ESimCiA402State::Fault)
        {
            // A fault reset clears the errors that caused the fault; their history stays.
            ClearErrorRegister();
        }
        m_motion.ApplyControlword(controlword, IsOperationEnabled());
        // In the interpolated position mode the set-point bit runs the buffer's trajectory.
        const bool interpolating =
            static_cast<int8_t>(GetValue(kModesOfOperationDisplay, 0)) == kInterpolatedPositionMode;
        if (!interpolating || !IsOperationEnabled() || (controlword & kHaltBit) != 0)
        {
            m_trajectoryRunning = false;
        }
        else if (newSetPoint)
        {
            m_trajectoryRunning = true;
        }
        ShowIpmBuffer();
        ShowState();
    }
    else if (object.m_index == kModesOfOperation)
    {
        // The simulated drive changes its mode at once.
        SetValue(kModesOfOperationDisplay, 0, object.GetUnsigned());
        ShowState();
    }
}

void CSimTorvDevice::OnReset()
{
    m_controlword = 0;
    m_stateMachine.Reset();
    m_motion.Reset(GetNow());
    ClearIpmBuffer(m_dictionary.Get(kIpmBuffer, kBufferClear) == nullptr || GetValue(kIpmBuffer, kBufferClear) != 0);
    ShowState();
}

void CSimTorvDevice::OnDeviceError()
{
    m_stateMachine.RaiseFault();
    m_motion.Stop();
    m_trajectoryRunning = false;
    ShowIpmBuffer();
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
        const bool stored = found != m_parameterSets.end() && found->second.count(key) != 0;
        object.m_value = stored ? found->second.at(key) : object.m_defaultValue;
    }
    SetValue(kModesOfOperationDisplay, 0, GetValue(kModesOfOperation, 0));
    ShowIpmBuffer();
    ShowState();
}

void CSimTorvDevice::ClearIpmBuffer(bool enabled)
{
    m_ipmRecords = 0;
    m_ipmEnabled = enabled;
    m_ipmOverflow = false;
    m_trajectoryRunning = false;
    ShowIpmBuffer();
}

void CSimTorvDevice::ShowIpmBuffer()
{
    const uint64_t size = GetValue(kIpmBuffer, kMaxBufferSize);
    SetValue(kIpmBuffer, kFreeBufferSize, size > m_ipmRecords ? size - m_ipmRecords : 0);
    uint16_t status = m_trajectoryRunning ? kTrajectoryRunningBit : 0;
    if (m_ipmRecords < GetValue(kIpmStatus, kUnderflowLimit))
    {
        status |= kUnderflowWarningBit;
    }
    if (m_ipmRecords > GetValue(kIpmStatus, kOverflowLimit))
    {
        status |= kOverflowWarningBit;
    }
    if (m_ipmOverflow)
    {
        status |= kOverflowErrorBit;
    }
    SetValue(kIpmStatus, kIpmStatusWord, status);
}
