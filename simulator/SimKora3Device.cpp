/*
 * Models a CiA 402 drive that also has objects of its own for storing, restoring, resetting and
 * listing errors. CheckFamilyWrite refuses a host's write or lets it through, and AfterWrite then
 * carries out the action that belongs to the object. Device errors take another way: OnDeviceError
 * copies the newest error into the list, then brings the state machine to Fault. Whatever changes
 * the state or the motion ends in ShowState, which composes the statusword from both.
 */
#include "simulator/SimKora3Device.h"

#include "simulator/SimAbortCodes.h"
#include "simulator/SimBytes.h"

namespace
{
constexpr uint16_t kControlword = 0x6040;
constexpr uint16_t kStatusword = 0x6041;
constexpr uint16_t kModesOfOperation = 0x6060;
constexpr uint16_t kModesOfOperationDisplay = 0x6061;
constexpr uint16_t kHomePosition = 0x2081;
constexpr uint16_t kErrorHistory = 0x1003;

constexpr uint16_t kReset = 0x2F00;
constexpr uint16_t kErrorCount = 0x2F03;
constexpr uint16_t kErrorList = 0x2F04;
constexpr uint16_t kStore = 0x2F10;
constexpr uint16_t kRestore = 0x2F11;
constexpr uint8_t kRestoreDefault = 1;
constexpr uint8_t kRestoreFactory = 4;
constexpr uint32_t kSaveSignature = 0x65766173;
constexpr uint32_t kLoadSignature = 0x64616F6C;
constexpr uint32_t kResetSignature = 0x74657372;

// The channels' function code objects: digital inputs, digital outputs, analog inputs.
constexpr uint16_t kFunctionCodeObjects[] = {0x2070, 0x2079, 0x207B};
// The simulator's knob: the highest function code that the channels accept.
constexpr uint16_t kFunctionCodeLimit = 0x5F10;
} // namespace

CSimKora3Device::CSimKora3Device(CSimObjectDictionary dictionary)
    : CSimDevice(std::move(dictionary)), m_motion(m_dictionary, kHomePosition)
{
    // The first reset has to be made here, as a virtual call from the base constructor would not
    // reach this class. Validate has not run yet, so ShowState must cope with a missing
    // statusword.
    OnReset();
}

bool CSimKora3Device::Validate(CStdStr& error) const
{
    if (!CSimDevice::Validate(error) || !CheckIntegerObject(kControlword, 0, false, error) ||
        !CheckIntegerObject(kStatusword, 0, false, error) || !CheckIntegerObject(kModesOfOperation, 0, false, error) ||
        !CheckIntegerObject(kFunctionCodeLimit, 0, false, error) || !CheckIntegerObject(kErrorCount, 0, false, error) ||
        !m_motion.Validate(error))
    {
        return false;
    }
    // ClearErrorList and OnDeviceError use the entries up to this same length without testing for
    // null, so a gap in the list has to be found here.
    for (uint8_t sub = 1; sub <= m_dictionary.GetArrayLength(kErrorList); ++sub)
    {
        if (!CheckIntegerObject(kErrorList, sub, true, error))
        {
            return false;
        }
    }
    return true;
}

void CSimKora3Device::Advance(uint64_t nowMicroseconds)
{
    // The base class goes first, as the motion is then advanced to GetNow; the statusword is
    // composed last, from the motion's new state.
    CSimDevice::Advance(nowMicroseconds);
    m_motion.AdvanceTo(GetNow(), IsOperationEnabled());
    ShowState();
}

bool CSimKora3Device::IsVolatileObject(uint16_t index) const
{
    // The error list and its count are both named here, so that they are treated alike and cannot
    // come apart.
    return index == kControlword || index == kStatusword || index == kReset || index == kErrorCount ||
           index == kErrorList || index == kStore || index == kRestore || index == kFunctionCodeLimit ||
           CSimDevice::IsVolatileObject(index);
}

uint32_t CSimKora3Device::CheckFamilyWrite(const CSimObject& object, const std::vector<uint8_t>& value)
{
    const uint64_t number = GetSimLittleEndian(value);
    if (object.m_index == kStore || object.m_index == kRestore || object.m_index == kReset)
    {
        // Each of the three command objects takes only its own signature, so a stray value written
        // to one of them does not set off its action.
        const uint64_t signature =
            object.m_index == kStore ? kSaveSignature : (object.m_index == kRestore ? kLoadSignature : kResetSignature);
        // Only restoring looks at the subindex: 1 and 4 are taken, another one is refused even
        // with the right signature.
        const bool known = object.m_index != kRestore || object.m_subIndex == kRestoreDefault ||
                           object.m_subIndex == kRestoreFactory;
        return known && number == signature ? 0 : kSimAbortStore;
    }
    // Subindex 0 is exempt from the limit. For the others, a limit of 15 lets function code 15
    // through and refuses 16; without the knob object nothing is refused here.
    if (object.m_subIndex != 0)
    {
        const CSimObject* limit = m_dictionary.Get(kFunctionCodeLimit, 0);
        for (uint16_t index : kFunctionCodeObjects)
        {
            if (limit != nullptr && object.m_index == index && number > limit->GetUnsigned())
            {
                return kSimAbortValueTooHigh;
            }
        }
    }
    return 0;
}

void CSimKora3Device::AfterWrite(CSimObject& object)
{
    switch (object.m_index)
    {
    // The signatures are not tested again here: CheckFamilyWrite has already refused wrong ones.
    case kStore:
        SaveParameters();
        return;
    // Both permitted subindexes lead to the same action.
    case kRestore:
        ForgetStoredParameters();
        return;
    case kReset:
        ResetNode();
        return;
    case kErrorCount:
        // Writing 0 to the count is the host's way to empty the list.
        if (object.GetUnsigned() == 0)
        {
            ClearErrorList();
        }
        return;
    case kControlword:
    {
        // Has to be read before the state machine takes the controlword, as leaving Fault is
        // recognised by comparing the states before and after.
        const bool wasInFault = m_stateMachine.GetState() == ESimCiA402State::Fault;
        const uint16_t controlword = static_cast<uint16_t>(object.GetUnsigned());
        m_stateMachine.ApplyControlword(controlword);
        if (wasInFault && m_stateMachine.GetState() != ESimCiA402State::Fault)
        {
            // A fault reset clears the errors that caused the fault; their list stays.
            ClearErrorRegister();
        }
        // The motion is told the state after the transition, so a controlword that disables
        // operation reaches it as such.
        m_motion.ApplyControlword(controlword, IsOperationEnabled());
        ShowState();
        return;
    }
    case kModesOfOperation:
        // The simulated drive changes its mode at once.
        if (CSimObject* display = m_dictionary.Get(kModesOfOperationDisplay, 0))
        {
            display->SetUnsigned(object.GetUnsigned());
        }
        ShowState();
        return;
    default:
        return;
    }
}

void CSimKora3Device::ClearErrorList()
{
    // Counting down to 1 leaves subindex 0 alone and does nothing for a model without the list.
    // The error history 0x1003 is not touched.
    for (uint8_t sub = m_dictionary.GetArrayLength(kErrorList); sub > 0; --sub)
    {
        m_dictionary.Get(kErrorList, sub)->SetUnsigned(0);
    }
    if (CSimObject* count = m_dictionary.Get(kErrorCount, 0))
    {
        count->SetUnsigned(0);
    }
}

bool CSimKora3Device::IsOperationEnabled() const
{
    return m_stateMachine.GetState() == ESimCiA402State::OperationEnabled;
}

void CSimKora3Device::OnReset()
{
    m_stateMachine.Reset();
    m_motion.Reset(GetNow());
    ShowState();
}

void CSimKora3Device::OnDeviceError()
{
    // The error that has just entered 0x1003 enters the list too, newest first.
    const CSimObject* newest = m_dictionary.Get(kErrorHistory, 1);
    // A model without the list, the count or an entry in 0x1003 skips the copying but still goes
    // to Fault below.
    const uint8_t length = m_dictionary.GetArrayLength(kErrorList);
    CSimObject* count = m_dictionary.Get(kErrorCount, 0);
    if (newest != nullptr && count != nullptr && length > 0)
    {
        // Runs from the end, so that each entry is copied on before it is overwritten. In a list
        // of three holding A, B, C, a new D gives D, A, B, and C drops out.
        for (uint8_t sub = length; sub > 1; --sub)
        {
            m_dictionary.Get(kErrorList, sub)->SetUnsigned(
                m_dictionary.Get(kErrorList, static_cast<uint8_t>(sub - 1))->GetUnsigned());
        }
        m_dictionary.Get(kErrorList, 1)->SetUnsigned(newest->GetUnsigned());
        const uint64_t entries = count->GetUnsigned();
        // The count stops at the list's length: with three places it goes from 2 to 3 and then
        // stays at 3.
        count->SetUnsigned(entries < length ? entries + 1 : length);
    }
    m_stateMachine.RaiseFault();
    // The motion is stopped before ShowState, since its status bits are part of the statusword
    // shown.
    m_motion.Stop();
    ShowState();
}

void CSimKora3Device::ShowState()
{
    if (CSimObject* statusword = m_dictionary.Get(kStatusword, 0))
    {
        // The two parts supply different bits of the word, and the set is written whole, so a bit
        // that neither reports any longer disappears.
        statusword->SetUnsigned(m_stateMachine.GetStatusword() | m_motion.GetStatusBits(IsOperationEnabled()));
    }
}
