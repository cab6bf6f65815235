/*
 * Serves the host's reads and writes of a CANopen object dictionary and runs the reactions shared
 * by the device families. A write passes the existence, access and size checks, the fault plan,
 * the range check and the family's check, and then either runs as a command or is stored and
 * followed by AfterWrite. Save, load, KeepValue and UseStateFile maintain m_storedValues, from
 * which ResetNode reloads the objects, falling back on their configured defaults. Validate has to
 * succeed before the device is used, because the error history code dereferences its entries
 * without testing them.
 */
#include "simulator/SimDevice.h"

#include "simulator/SimAbortCodes.h"
#include "simulator/SimBytes.h"
#include "simulator/SimFaultPlan.h"

#include <cstdio>
#include <iterator>

namespace
{
constexpr uint16_t kErrorRegister = 0x1001;
constexpr uint16_t kErrorHistory = 0x1003;
constexpr uint16_t kStoreParameters = 0x1010;
constexpr uint16_t kRestoreParameters = 0x1011;
constexpr uint16_t kProgramControl = 0x1F51;
// The simulator's own control object: sub 1 raises a device error, sub 3 sets the value of the
// object that sub 2 names (index in bits 16 to 31, subindex in bits 8 to 15).
constexpr uint16_t kSimulatorControl = 0x5F00;
constexpr uint8_t kRaiseDeviceError = 1;
constexpr uint8_t kTargetObject = 2;
constexpr uint8_t kTargetValue = 3;
constexpr uint8_t kEnterBootLoader = 4;

// The signatures of CiA 301, "save" and "load" read as little-endian 32-bit numbers.
constexpr uint32_t kSaveSignature = 0x65766173;
constexpr uint32_t kLoadSignature = 0x64616F6C;
constexpr uint64_t kProgramControlReset = 2;

// The error register bits of an error code: bit 0 (generic) always, and the bit of its class.
uint8_t GetErrorRegisterBits(uint32_t code)
{
    // The upper 16 bits of the code do not count here. Code 0x2310 has the top digit 2 and gives
    // 0x01 | 0x02 = 0x03.
    const uint16_t errorCode = static_cast<uint16_t>(code);
    uint8_t bits = 0x01;
    switch (errorCode >> 12)
    {
    case 0x2:
        bits |= 0x02; // current
        break;
    case 0x3:
        bits |= 0x04; // voltage
        break;
    case 0x4:
        bits |= 0x08; // temperature
        break;
    default:
        break;
    }
    // The whole high byte is compared because just a part of class 8 counts as communication:
    // 0x8130 gives 0x11, while 0x8611 stays at 0x01.
    const uint8_t group = static_cast<uint8_t>(errorCode >> 8);
    if (group == 0x81 || group == 0x82)
    {
        bits |= 0x10; // communication
    }
    else if (group == 0xFF)
    {
        bits |= 0x80; // manufacturer specific
    }
    return bits;
}
} // namespace

// m_diagnosisHistory is built on the member m_dictionary, not on the parameter, which has been
// moved from by then. This relies on m_dictionary being declared first in the class.
CSimDevice::CSimDevice(CSimObjectDictionary dictionary)
    : m_dictionary(std::move(dictionary)), m_diagnosisHistory(m_dictionary), m_now(0), m_resetCount(0)
{
}

// A missing object that is not required passes and leaves error untouched; one that exists must be
// an integer either way.
bool CSimDevice::CheckIntegerObject(uint16_t index, uint8_t subIndex, bool required, CStdStr& error) const
{
    const CSimObject* object = m_dictionary.Get(index, subIndex);
    if (object == nullptr)
    {
        if (required)
        {
            error.Format("the device needs object 0x%04X sub %u", index, subIndex);
        }
        return !required;
    }
    if (!IsSimIntegerType(object->m_type))
    {
        error.Format("object 0x%04X sub %u must have an integer type", index, subIndex);
        return false;
    }
    return true;
}

// Single objects are optional here, but must be integers when present. The families extend this
// check by overriding it.
bool CSimDevice::Validate(CStdStr& error) const
{
    if (!CheckIntegerObject(kErrorRegister, 0, false, error) || !CheckIntegerObject(kErrorHistory, 0, false, error) ||
        !CheckIntegerObject(kProgramControl, 1, false, error) || !m_diagnosisHistory.Validate(error))
    {
        return false;
    }
    for (uint8_t sub : {kRaiseDeviceError, kTargetObject, kTargetValue, kEnterBootLoader})
    {
        if (!CheckIntegerObject(kSimulatorControl, sub, false, error))
        {
            return false;
        }
    }
    // Within an array each entry up to its length is required, so a gap in the subindices fails
    // the model. RaiseDeviceError and ClearErrorHistory rely on this for 0x1003.
    for (uint16_t index : {kErrorHistory, kStoreParameters, kRestoreParameters})
    {
        for (uint8_t sub = 1; sub <= m_dictionary.GetArrayLength(index); ++sub)
        {
            if (!CheckIntegerObject(index, sub, true, error))
            {
                return false;
            }
        }
    }
    return true;
}

// code is filled on each call, also when the object exists, so callers decide by the returned
// pointer.
const CSimObject* CSimDevice::FindObject(uint16_t index, uint8_t subIndex, uint32_t& code) const
{
    code = m_dictionary.GetMissingCode(index, subIndex);
    return m_dictionary.Get(index, subIndex);
}

// On a refusal value keeps its old content. The family is asked last, so its check sees just
// objects that exist and are readable.
uint32_t CSimDevice::ReadObject(uint16_t index, uint8_t subIndex, std::vector<uint8_t>& value) const
{
    uint32_t code = 0;
    const CSimObject* object = FindObject(index, subIndex, code);
    if (object == nullptr)
    {
        return code;
    }
    if (!object->IsReadable())
    {
        return kSimAbortWriteOnly;
    }
    code = CheckFamilyRead(*object);
    if (code != 0)
    {
        return code;
    }
    value = object->m_value;
    return 0;
}

// Needs no data, so a segmented download can be refused before its first piece; range and family
// checks have to wait for WriteObject.
uint32_t CSimDevice::CheckWrite(uint16_t index, uint8_t subIndex, uint32_t size) const
{
    uint32_t code = 0;
    const CSimObject* object = FindObject(index, subIndex, code);
    if (object == nullptr)
    {
        return code;
    }
    if (!object->IsWritable())
    {
        return kSimAbortReadOnly;
    }
    return CSimObjectDictionary::CheckSize(*object, size);
}

uint32_t CSimDevice::WriteObject(uint16_t index, uint8_t subIndex, const std::vector<uint8_t>& value)
{
    uint32_t code = CheckWrite(index, subIndex, static_cast<uint32_t>(value.size()));
    if (code != 0)
    {
        return code;
    }
    // A planned refusal comes before the range check and before any command runs, but a missing
    // object, a read-only one or a wrong size is reported first.
    code = m_faultPlan != nullptr ? m_faultPlan->FindWriteRefusal(index, subIndex, value) : 0;
    if (code != 0)
    {
        return code;
    }
    // The dereference is sound because CheckWrite has already found the object.
    CSimObject& object = *m_dictionary.Get(index, subIndex);
    code = CSimObjectDictionary::CheckRange(object, value);
    if (code == 0)
    {
        code = CheckFamilyWrite(object, value);
    }
    // The order of the two conditions matters: RunCommandWrite overwrites code and acts at once,
    // so it must not run for a refused value. A command returns its own result here, and the
    // object it was written to does not take the value.
    if (code != 0 || RunCommandWrite(index, subIndex, value, code))
    {
        return code;
    }
    object.m_value = value;
    AfterWrite(object);
    // The value is read again after AfterWrite, so a change made by that hook counts. The reset
    // then replaces the 2 just stored by the object's stored or default value.
    if (index == kProgramControl && subIndex == 1 && object.GetUnsigned() == kProgramControlReset)
    {
        ResetNode();
    }
    return 0;
}

// True means that the write is finished and code holds its result; false leaves code at 0 and the
// caller stores the value.
bool CSimDevice::RunCommandWrite(uint16_t index, uint8_t subIndex, const std::vector<uint8_t>& value, uint32_t& code)
{
    const uint64_t number = GetSimLittleEndian(value);
    code = 0;
    // Subindex 0 is left to the ordinary path. Each other subindex acts on the whole parameter
    // set, and a wrong signature gives the same abort code as a failed file write. A "load"
    // changes just the stored values; the objects follow at the next ResetNode.
    if ((index == kStoreParameters || index == kRestoreParameters) && subIndex != 0)
    {
        if (number != (index == kStoreParameters ? kSaveSignature : kLoadSignature))
        {
            code = kSimAbortStore;
        }
        else if (!(index == kStoreParameters ? SaveParameters() : ForgetStoredParameters()))
        {
            code = kSimAbortStore;
        }
        return true;
    }
    if (index == kErrorHistory && subIndex == 0)
    {
        if (number != 0)
        {
            code = kSimAbortValueRange;
        }
        else
        {
            ClearErrorHistory();
        }
        return true;
    }
    if (index == CSimDiagnosisHistory::kIndex && subIndex == CSimDiagnosisHistory::kNewestAcknowledged)
    {
        m_diagnosisHistory.Acknowledge(static_cast<uint8_t>(number));
        return true;
    }
    if (index == kSimulatorControl && subIndex == kRaiseDeviceError)
    {
        RaiseDeviceError(static_cast<uint32_t>(number));
        return true;
    }
    if (index == kSimulatorControl && subIndex == kTargetValue)
    {
        code = SetTargetValue(number);
        return true;
    }
    if (index == kSimulatorControl && subIndex == kEnterBootLoader)
    {
        // The request is just noted here and waits for TakeBootLoaderRequest; a second write
        // before that replaces the first.
        m_bootLoaderRequest = static_cast<uint32_t>(number);
        return true;
    }
    return false;
}

// The swap leaves the member empty, so the next call returns no request. Moving out of the
// optional would leave it engaged.
std::optional<uint32_t> CSimDevice::TakeBootLoaderRequest()
{
    std::optional<uint32_t> request;
    request.swap(m_bootLoaderRequest);
    return request;
}

uint32_t CSimDevice::SetTargetValue(uint64_t value)
{
    const CSimObject* selector = m_dictionary.Get(kSimulatorControl, kTargetObject);
    const uint64_t target = selector != nullptr ? selector->GetUnsigned() : 0;
    // A selector of 0x10030200 names index 0x1003, subindex 2; the lowest 8 bits are ignored.
    // Without a selector object the target is 0, that is index 0, subindex 0.
    const uint16_t index = static_cast<uint16_t>(target >> 16);
    const uint8_t subIndex = static_cast<uint8_t>(target >> 8);
    CSimObject* object = m_dictionary.Get(index, subIndex);
    if (object == nullptr)
    {
        return m_dictionary.GetMissingCode(index, subIndex);
    }
    if (!object->HasFixedSize())
    {
        return kSimAbortValueRange;
    }
    // The device's own value, whatever the host's access: no range, no reaction of the family.
    object->SetUnsigned(value);
    return 0;
}

bool CSimDevice::IsSavedObject(const CSimObject& object) const
{
    return object.m_access == ESimAccess::ReadWrite && !IsVolatileObject(object.m_index);
}

// Existing entries of kept objects stay as they are. The map is updated before the file is
// written, so the next reset uses the new values even when this returns false.
bool CSimDevice::SaveParameters()
{
    for (auto& [key, object] : m_dictionary.GetObjects())
    {
        if (IsSavedObject(object))
        {
            m_storedValues[key] = object.m_value;
        }
    }
    return WriteStateFile();
}

bool CSimDevice::ForgetStoredParameters()
{
    for (auto it = m_storedValues.begin(); it != m_storedValues.end();)
    {
        // A key is the index shifted left by 8 plus the subindex, so 0x606400 is 0x6064 sub 0.
        // erase returns the following iterator, which is why the loop header does not advance.
        const CSimObject* object =
            m_dictionary.Get(static_cast<uint16_t>(it->first >> 8), static_cast<uint8_t>(it->first));
        it = object != nullptr && IsKeptObject(*object) ? std::next(it) : m_storedValues.erase(it);
    }
    return WriteStateFile();
}

bool CSimDevice::KeepValue(const CSimObject& object)
{
    m_storedValues[uint32_t{object.m_index} << 8 | object.m_subIndex] = object.m_value;
    return WriteStateFile();
}

// Without a state file this succeeds, and the stored values last as long as the device object.
bool CSimDevice::WriteStateFile()
{
    CStdStr error;
    if (m_stateFile != nullptr && !m_stateFile->Save(m_storedValues, error))
    {
        std::fprintf(stderr, "PraxSimulator: %s\n", error.c_str());
        return false;
    }
    return true;
}

bool CSimDevice::UseStateFile(const std::string& path, CStdStr& error)
{
    auto stateFile = std::make_unique<CSimStateFile>(path);
    CSimStateFile::Values values;
    if (!stateFile->Load(values, error))
    {
        return false;
    }
    // The whole file is checked before any member changes, so a bad entry leaves the device as it
    // was.
    for (const auto& [key, value] : values)
    {
        const auto index = static_cast<uint16_t>(key >> 8);
        const auto subIndex = static_cast<uint8_t>(key);
        const CSimObject* object = m_dictionary.Get(index, subIndex);
        if (object == nullptr || !(IsSavedObject(*object) || IsKeptObject(*object)) ||
            CSimObjectDictionary::CheckSize(*object, static_cast<uint32_t>(value.size())) != 0)
        {
            error.Format("the state file's object 0x%04X sub %u is not a parameter of this device or does not fit it",
                         index, subIndex);
            return false;
        }
    }
    m_storedValues = std::move(values);
    m_stateFile = std::move(stateFile);
    for (auto& [key, object] : m_dictionary.GetObjects())
    {
        // Objects that the file does not name keep their current value, whereas ResetNode would
        // give them their default.
        const auto stored = m_storedValues.find(key);
        if (stored != m_storedValues.end())
        {
            object.m_value = stored->second;
        }
    }
    // The family starts afresh on the values, as it does when it is switched on.
    OnReset();
    return true;
}

void CSimDevice::Advance(uint64_t nowMicroseconds)
{
    if (nowMicroseconds > m_now)
    {
        m_now = nowMicroseconds;
    }
}

// Volatile objects have no stored value after a save, so they return to their default. The values
// are reloaded before OnReset so that the family starts from them.
void CSimDevice::ResetNode()
{
    ++m_resetCount;
    for (auto& [key, object] : m_dictionary.GetObjects())
    {
        const auto stored = m_storedValues.find(key);
        object.m_value = stored != m_storedValues.end() ? stored->second : object.m_defaultValue;
    }
    OnReset();
}

void CSimDevice::ResetCommunication()
{
}

void CSimDevice::RaiseDeviceError(uint32_t code)
{
    const uint8_t length = m_dictionary.GetArrayLength(kErrorHistory);
    CSimObject* count = m_dictionary.Get(kErrorHistory, 0);
    if (count != nullptr && length > 0)
    {
        // The newest error is entry 1; the oldest drops out when the field is full.
        for (uint8_t sub = length; sub > 1; --sub)
        {
            // Copying from the end keeps each entry until it has been moved: with length 3 and
            // entries A, B, C, entry 3 takes B, entry 2 takes A and entry 1 is then free.
            m_dictionary.Get(kErrorHistory, sub)->SetUnsigned(
                m_dictionary.Get(kErrorHistory, static_cast<uint8_t>(sub - 1))->GetUnsigned());
        }
        m_dictionary.Get(kErrorHistory, 1)->SetUnsigned(code);
        // The count stops at the array length: with length 4 it goes from 3 to 4 and then stays at
        // 4.
        const uint64_t entries = count->GetUnsigned();
        count->SetUnsigned(entries < length ? entries + 1 : length);
    }
    if (CSimObject* errorRegister = m_dictionary.Get(kErrorRegister, 0))
    {
        // Bits of earlier errors stay set until the register is cleared or reset.
        errorRegister->SetUnsigned(errorRegister->GetUnsigned() | GetErrorRegisterBits(code));
    }
    // The diagnosis history takes the low 16 bits, while 0x1003 was given the full code.
    // OnDeviceError comes last so that the family finds the error already entered.
    m_diagnosisHistory.AddError(static_cast<uint16_t>(code), m_now, GetDiagnosisCode());
    OnDeviceError();
}

// Reached through a write to 0x1003 sub 0, so that object exists. The error register 0x1001 is not
// touched.
void CSimDevice::ClearErrorHistory()
{
    for (uint8_t sub = m_dictionary.GetArrayLength(kErrorHistory); sub > 0; --sub)
    {
        m_dictionary.Get(kErrorHistory, sub)->SetUnsigned(0);
    }
    m_dictionary.Get(kErrorHistory, 0)->SetUnsigned(0);
}

void CSimDevice::ClearErrorRegister()
{
    if (CSimObject* errorRegister = m_dictionary.Get(kErrorRegister, 0))
    {
        errorRegister->SetUnsigned(0);
    }
}

uint8_t CSimDevice::GetNodeId() const
{
    return 0;
}

uint16_t CSimDevice::GetDiagnosisCode() const
{
    return 0xE000;
}

uint32_t CSimDevice::TakeRestartSilence()
{
    const uint32_t silence = m_restartSilence;
    m_restartSilence = 0;
    return silence;
}

// An override should include this list; otherwise a save would keep those of the objects that are
// read-write, and a reset would bring back old errors.
bool CSimDevice::IsVolatileObject(uint16_t index) const
{
    return index == kErrorRegister || index == kErrorHistory || index == kStoreParameters ||
           index == kRestoreParameters || index == kProgramControl || index == CSimDiagnosisHistory::kIndex ||
           index == kSimulatorControl;
}

uint32_t CSimDevice::CheckFamilyWrite(const CSimObject&, const std::vector<uint8_t>&)
{
    return 0;
}

uint32_t CSimDevice::CheckFamilyRead(const CSimObject&) const
{
    return 0;
}

bool CSimDevice::IsKeptObject(const CSimObject&) const
{
    return false;
}

uint32_t CSimDevice::TakeDownloadPiece(uint16_t, uint8_t, uint32_t)
{
    return 0;
}

void CSimDevice::SetFlashOptions(const SSimFlashOptions&)
{
}

void CSimDevice::AfterWrite(CSimObject&)
{
}

// UseStateFile calls this hook too, without raising the reset count.
void CSimDevice::OnReset()
{
}

void CSimDevice::OnDeviceError()
{
}
