/*
 * Adds the servo's control word, status word and parameter words to the behaviour of CSimDevice.
 * CheckFamilyWrite judges a parameter word, and AfterWrite turns a written value into its effect.
 * The servo's state has no field of its own: it is the value of the status word in the dictionary,
 * read and set through GetStatus and SetStatus.
 */
#include "simulator/SimPraxDevice.h"

#include "simulator/SimAbortCodes.h"
#include "simulator/SimBytes.h"

namespace
{
constexpr uint16_t kControlWord = 0x2000;
constexpr uint16_t kStatusWord = 0x2001;
constexpr uint16_t kParameterWords = 0x2005;
constexpr uint8_t kSaveSub = 1;
// The ASCII text as a little-endian number: the bytes 73 61 76 65 spell "save".
constexpr uint32_t kSaveSignature = 0x65766173;
constexpr uint32_t kLoadSignature = 0x64616F6C;

constexpr uint16_t kDisabled = 0x0100;
constexpr uint16_t kEnabled = 0x0200;
constexpr uint16_t kFault = 0x1000;
constexpr uint16_t kEnableBit = 0x0001;
constexpr uint16_t kClearFault = 0x0008;
}

CSimPraxDevice::CSimPraxDevice(CSimObjectDictionary dictionary) : CSimDevice(std::move(dictionary))
{
    // Within the constructor this call reaches this class's own OnReset, so the servo starts out
    // disabled.
    OnReset();
}

bool CSimPraxDevice::Validate(CStdStr& error) const
{
    return CSimDevice::Validate(error) && CheckIntegerObject(kControlWord, 0, true, error) &&
           CheckIntegerObject(kStatusWord, 0, true, error);
}

bool CSimPraxDevice::IsVolatileObject(uint16_t index) const
{
    return index == kControlWord || index == kStatusWord || index == kParameterWords ||
           CSimDevice::IsVolatileObject(index);
}

uint32_t CSimPraxDevice::CheckFamilyWrite(const CSimObject& object, const std::vector<uint8_t>& value)
{
    if (object.m_index != kParameterWords)
    {
        return 0;
    }
    if ((GetStatus() & kEnabled) != 0)
    {
        return kSimAbortDeviceState;
    }
    const uint64_t word = GetSimLittleEndian(value);
    // Subindex 1 must carry "save"; any other subindex of the object is compared with "load".
    return word == (object.m_subIndex == kSaveSub ? kSaveSignature : kLoadSignature) ? 0 : kSimAbortStore;
}

void CSimPraxDevice::AfterWrite(CSimObject& object)
{
    if (object.m_index == kParameterWords)
    {
        // "save" keeps the values for the next reboot; "load" (stored or factory parameters: the
        // model has one set of defaults) lets the next reboot bring back the configured values.
        if (object.m_subIndex == kSaveSub)
        {
            SaveParameters();
        }
        else
        {
            ForgetStoredParameters();
        }
        return;
    }
    if (object.m_index != kControlWord || object.m_subIndex != 0)
    {
        return;
    }
    const uint64_t control = object.GetUnsigned();
    // In a fault the control word must be exactly 8 to have an effect: 1 or 9 leaves the fault
    // standing. Clearing it ends in disabled, so enabling takes another write.
    if ((GetStatus() & kFault) != 0)
    {
        if (control == kClearFault)
        {
            ClearErrorRegister();
            SetStatus(kDisabled);
        }
        return;
    }
    SetStatus((control & kEnableBit) != 0 ? kEnabled : kDisabled);
}

void CSimPraxDevice::OnReset()
{
    SetStatus(kDisabled);
}

void CSimPraxDevice::OnDeviceError()
{
    SetStatus(kFault);
}

void CSimPraxDevice::SetStatus(uint16_t status)
{
    if (CSimObject* object = m_dictionary.Get(kStatusWord, 0))
    {
        object->SetUnsigned(status);
    }
}

uint16_t CSimPraxDevice::GetStatus() const
{
    const CSimObject* object = m_dictionary.Get(kStatusWord, 0);
    // Without a status word the state reads as 0, which is neither enabled nor fault.
    return object != nullptr ? static_cast<uint16_t>(object->GetUnsigned()) : 0;
}
