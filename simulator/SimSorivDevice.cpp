/*
 * Simulates a drive of three axes on top of an object dictionary, each axis pairing a state
 * machine with a motion model. Writes to the dictionary drive it: AfterWrite turns a controlword
 * into a state change and a motion command, and runs store, restore and reset. Advance moves the
 * motions on with time and ends a busy store or restore. After either kind of change ShowState
 * rebuilds the axis's statusword, so the dictionary is where the host sees the result.
 */
#include "simulator/SimSorivDevice.h"

#include "simulator/SimAbortCodes.h"
#include "simulator/SimBytes.h"

namespace
{
constexpr uint16_t kControlword = 0x6040;
constexpr uint16_t kStatusword = 0x6041;
constexpr uint16_t kModesOfOperation = 0x6060;
constexpr uint16_t kModesOfOperationDisplay = 0x6061;
constexpr uint16_t kHomePosition = 0x30B0;
// Distance between the same profile object of neighbouring axes: the controlwords are at 0x6040,
// 0x6840 and 0x7040.
constexpr uint16_t kProfileStride = 0x800;
constexpr uint16_t kMakerStride = 0x300;

constexpr uint16_t kReset = 0x2F00;
constexpr uint16_t kStore = 0x2110;
constexpr uint16_t kRestore = 0x2111;
constexpr uint32_t kSaveSignature = 0x65766173;
constexpr uint32_t kLoadSignature = 0x64616F6C;
constexpr uint32_t kResetSignature = 0x74657372;
constexpr uint32_t kStatusDone = 0x01;
constexpr uint32_t kStatusBusy = 0x04;

// The simulator's knobs: the instance of the next device error, and how long a store or restore
// stays busy (ms).
constexpr uint16_t kErrorInstance = 0x5F20;
constexpr uint16_t kBusyTime = 0x5F21;
constexpr uint16_t kDiagnosisCodeBase = 0xE000;
} // namespace

// The motions work on m_dictionary, so the base class must have taken over the dictionary before
// the axes are built. OnReset then gives each axis its starting state and statusword.
CSimSorivDevice::CSimSorivDevice(CSimObjectDictionary dictionary)
    : CSimDevice(std::move(dictionary)),
      m_axes{SAxis{{}, CSimKora4Motion(m_dictionary, kHomePosition, 0, 0), 0},
             SAxis{{}, CSimKora4Motion(m_dictionary, kHomePosition, kProfileStride, kMakerStride), kProfileStride},
             SAxis{{}, CSimKora4Motion(m_dictionary, kHomePosition, 2 * kProfileStride, 2 * kMakerStride),
                   2 * kProfileStride}}
{
    OnReset();
}

bool CSimSorivDevice::Validate(CStdStr& error) const
{
    if (!CSimDevice::Validate(error) || !CheckIntegerObject(kErrorInstance, 0, false, error) ||
        !CheckIntegerObject(kBusyTime, 0, false, error))
    {
        return false;
    }
    for (const SAxis& axis : m_axes)
    {
        if (!CheckIntegerObject(static_cast<uint16_t>(kControlword + axis.profileOffset), 0, true, error) ||
            !CheckIntegerObject(static_cast<uint16_t>(kStatusword + axis.profileOffset), 0, true, error) ||
            !axis.motion.Validate(error))
        {
            return false;
        }
    }
    return true;
}

// The base class goes first, since the steps after it read GetNow. A busy status turns to done
// only here, at the first call at or after its due time.
void CSimSorivDevice::Advance(uint64_t nowMicroseconds)
{
    CSimDevice::Advance(nowMicroseconds);
    for (SAxis& axis : m_axes)
    {
        axis.motion.AdvanceTo(GetNow(), IsOperationEnabled(axis));
        ShowState(axis);
    }
    if (m_busyIndex != 0 && GetNow() >= m_busyUntil)
    {
        SetStatus(m_busyIndex, m_busySubIndex, kStatusDone);
        m_busyIndex = 0;
    }
}

// The second test catches the statuswords, which sit one above their controlwords: 0x6841 less 1
// is 0x6840, the second axis. Index 0 wraps to 0xFFFF and matches no axis.
bool CSimSorivDevice::IsVolatileObject(uint16_t index) const
{
    return AxisOfControlword(index) >= 0 || AxisOfControlword(static_cast<uint16_t>(index - 1)) >= 0 ||
           index == kReset || index == kStore || index == kRestore || index == kErrorInstance || index == kBusyTime ||
           CSimDevice::IsVolatileObject(index);
}

// Returns 0 to accept the value, or an abort code. AfterWrite does not look at the signature
// again, so store, restore and reset rely on this check.
uint32_t CSimSorivDevice::CheckFamilyWrite(const CSimObject& object, const std::vector<uint8_t>& value)
{
    const uint64_t number = GetSimLittleEndian(value);
    if (object.m_index == kStore || object.m_index == kRestore || object.m_index == kReset)
    {
        const uint64_t signature =
            object.m_index == kStore ? kSaveSignature : (object.m_index == kRestore ? kLoadSignature : kResetSignature);
        return number == signature ? 0 : kSimAbortStore;
    }
    return 0;
}

void CSimSorivDevice::AfterWrite(CSimObject& object)
{
    if (object.m_index == kStore || object.m_index == kRestore)
    {
        if (object.m_index == kStore)
        {
            SaveParameters();
        }
        else
        {
            ForgetStoredParameters();
        }
        // The work above is already complete; only the status reports busy. A dictionary without
        // the busy time object counts as 0 ms.
        const CSimObject* busy = m_dictionary.Get(kBusyTime, 0);
        const uint64_t busyMilliseconds = busy != nullptr ? busy->GetUnsigned() : 0;
        m_busyIndex = object.m_index;
        m_busySubIndex = object.m_subIndex;
        // The device's clock counts microseconds: a busy time of 50 ms ends 50000 after now.
        m_busyUntil = GetNow() + busyMilliseconds * 1000;
        // Replaces the signature just written, so that a read of the same object returns the
        // status.
        SetStatus(object.m_index, object.m_subIndex, busyMilliseconds != 0 ? kStatusBusy : kStatusDone);
        if (busyMilliseconds == 0)
        {
            m_busyIndex = 0;
        }
        return;
    }
    if (object.m_index == kReset)
    {
        ResetNode();
        return;
    }
    for (SAxis& axis : m_axes)
    {
        if (object.m_index == kModesOfOperation + axis.profileOffset)
        {
            // The simulated drive changes its mode at once.
            if (CSimObject* display =
                    m_dictionary.Get(static_cast<uint16_t>(kModesOfOperationDisplay + axis.profileOffset), 0))
            {
                display->SetUnsigned(object.GetUnsigned());
            }
            ShowState(axis);
            return;
        }
    }
    const int number = AxisOfControlword(object.m_index);
    if (number < 0)
    {
        return;
    }
    SAxis& axis = m_axes[static_cast<size_t>(number)];
    const uint16_t controlword = static_cast<uint16_t>(object.GetUnsigned());
    // The state machine goes first: a controlword that enables operation must reach the motion
    // with the axis already enabled.
    axis.stateMachine.ApplyControlword(controlword);
    axis.motion.ApplyControlword(controlword, IsOperationEnabled(axis));
    ShowState(axis);
}

void CSimSorivDevice::SetStatus(uint16_t index, uint8_t subIndex, uint32_t status)
{
    if (CSimObject* object = m_dictionary.Get(index, subIndex))
    {
        object->SetUnsigned(status);
    }
}

// Returns the position in m_axes, or -1 when the index is no axis's controlword: 0x7040 gives 2.
int CSimSorivDevice::AxisOfControlword(uint16_t index) const
{
    for (size_t number = 0; number < m_axes.size(); ++number)
    {
        if (index == kControlword + m_axes[number].profileOffset)
        {
            return static_cast<int>(number);
        }
    }
    return -1;
}

uint16_t CSimSorivDevice::GetErrorInstance() const
{
    const CSimObject* instance = m_dictionary.Get(kErrorInstance, 0);
    return instance != nullptr ? static_cast<uint16_t>(instance->GetUnsigned()) : 0;
}

uint16_t CSimSorivDevice::GetDiagnosisCode() const
{
    return static_cast<uint16_t>(kDiagnosisCodeBase + GetErrorInstance());
}

bool CSimSorivDevice::IsOperationEnabled(const SAxis& axis) const
{
    return axis.stateMachine.GetState() == ESimCiA402State::OperationEnabled;
}

void CSimSorivDevice::OnReset()
{
    // Drops a pending completion, so Advance won't write a done status for a store begun before
    // the reset.
    m_busyIndex = 0;
    for (SAxis& axis : m_axes)
    {
        axis.stateMachine.Reset();
        axis.motion.Reset(GetNow());
        ShowState(axis);
    }
}

void CSimSorivDevice::OnDeviceError()
{
    const uint16_t instance = GetErrorInstance();
    // Instances count from 1: instance 2 faults m_axes[1]. With 0, which a missing object also
    // gives, or above 3, no axis changes.
    if (instance >= 1 && instance <= m_axes.size())
    {
        SAxis& axis = m_axes[instance - 1U];
        axis.stateMachine.RaiseFault();
        axis.motion.Stop();
        ShowState(axis);
    }
}

// The statusword merges the bits of the state machine and the motion, and is a copy: call this
// after changing either, or the host reads the old state.
void CSimSorivDevice::ShowState(const SAxis& axis)
{
    if (CSimObject* statusword = m_dictionary.Get(static_cast<uint16_t>(kStatusword + axis.profileOffset), 0))
    {
        statusword->SetUnsigned(axis.stateMachine.GetStatusword() | axis.motion.GetStatusBits(IsOperationEnabled(axis)));
    }
}
