/*
 * Collects a fixed set of dictionary entries into slots, one per EObject, and writes them to the
 * device in phases. The constructor fixes which objects are claimed, the Collect methods fill the
 * slots, and Execute writes from them. Execute reads the file's axis words before the first phase,
 * because WriteAxisWord overwrites the value in the claimed entry itself. A failure in one phase
 * lowers the result to 0 but does not stop the later ones. SRun carries the run flag and the
 * progress step through the writes.
 */
#include "exportimport/engine/exceptions/MotorSensorParameterException.h"

#include "core/error/ErrorCodes.h"
#include "core/od/ObjectEntry.h"
#include "core/text/DvxDataConversion.h"
#include "exportimport/engine/exceptions/ReportedWrite.h"
#include "parameters/model/ParameterEntry.h"

#include <algorithm>

namespace
{
struct SAddress
{
    uint16_t index;
    uint8_t subIndex;
};

// By EObject.
constexpr SAddress kAddresses[] = {
    {0x3000, 1}, {0x3000, 2}, {0x3000, 3}, {0x3001, 3}, {0x3010, 1}, {0x3020, 1}, {0x30E0, 1}, {0x3241, 1},
    {0x3241, 2}, {0x3241, 3}, {0x3241, 4}, {0x3241, 5}, {0x607F, 0}, {0x6080, 0}, {0x6081, 0}, {0x6083, 0},
    {0x6084, 0}, {0x6085, 0}, {0x6099, 1}, {0x6099, 2}, {0x609A, 0}, {0x60B1, 0}, {0x60C5, 0}, {0x6402, 0},
};
// The table is indexed by EObject, so a new enumerator without an address stops the build. The
// order is not checked and must be kept by hand.
static_assert(std::size(kAddresses) == CMotorSensorParameterException::kObjectCount);

std::array<uint8_t, 4> LittleEndianWord(uint32_t value)
{
    // 0x12345678 becomes 78 56 34 12, whatever the byte order of the host.
    return {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value >> 16),
            static_cast<uint8_t>(value >> 24)};
}

uint32_t WordOf(const uint8_t* bytes)
{
    // Each byte is widened to uint32_t before the shift, since a byte of 0x80 or more shifted by
    // 24 as an int would reach the sign bit.
    return uint32_t{bytes[0]} | uint32_t{bytes[1]} << 8 | uint32_t{bytes[2]} << 16 | uint32_t{bytes[3]} << 24;
}
} // namespace

CMotorSensorParameterException::CMotorSensorParameterException(bool parameterEntries,
                                                               std::initializer_list<EObject> extraClaims,
                                                               std::initializer_list<EObject> lastPhase)
    : m_parameterEntries(parameterEntries), m_lastPhase(lastPhase)
{
    for (EObject object : {kAxisWord1, kAxisWord2, kAxisWord3, k3001Sub3, k3010Sub1, k6402})
    {
        m_claims[object] = true;
    }
    for (EObject object : extraClaims)
    {
        m_claims[object] = true;
    }
    // Objects of the last phase are claimed here too, so a member need not repeat them in
    // extraClaims.
    for (EObject object : lastPhase)
    {
        m_claims[object] = true;
    }
}

int CMotorSensorParameterException::Reset()
{
    // Only the slots are emptied; the claims and the last phase come from the constructor and
    // stay.
    m_slots.fill(SSlot{});
    return ResetCount();
}

CMotorSensorParameterException::EObject CMotorSensorParameterException::FindClaim(uint16_t index,
                                                                                  uint8_t subIndex) const
{
    for (int object = 0; object < kObjectCount; ++object)
    {
        // The position in the table is the EObject value: 0x3241 sub-index 2 is found at position
        // 8, which is k3241Sub2, provided the member claims it.
        if (m_claims[object] && kAddresses[object].index == index && kAddresses[object].subIndex == subIndex)
        {
            return static_cast<EObject>(object);
        }
    }
    return kObjectCount;
}

int CMotorSensorParameterException::CollectObject(CObjectEntry* entry)
{
    // A member accepts one kind of entry only, so a slot never holds both an object and a
    // parameter.
    if (m_parameterEntries || entry == nullptr)
    {
        return 0;
    }
    const EObject object = FindClaim(entry->GetIndex(), entry->GetSubIndex());
    if (object == kObjectCount)
    {
        return 0;
    }
    m_slots[object].object = entry;
    return AddCount();
}

int CMotorSensorParameterException::CollectParameter(CParameterEntry* entry)
{
    if (!m_parameterEntries || entry == nullptr)
    {
        return 0;
    }
    const EObject object = FindClaim(entry->GetIndex(), entry->GetSubIndex());
    if (object == kObjectCount)
    {
        return 0;
    }
    m_slots[object].parameter = entry;
    return AddCount();
}

bool CMotorSensorParameterException::IsClaimed(EObject object) const
{
    return m_slots[object].object != nullptr || m_slots[object].parameter != nullptr;
}

CObjectEntry* CMotorSensorParameterException::GetObjectEntry(EObject object) const
{
    return m_slots[object].object;
}

CMotorSensorParameterException::SAxisWord CMotorSensorParameterException::ReadAxisWord(int word) const
{
    // Adding word (0 to 2) works because the three axis word enumerators are consecutive.
    const SSlot& slot = m_slots[kAxisWord1 + word];
    SAxisWord result;
    std::array<uint8_t, 4> bytes{};
    if (slot.object != nullptr)
    {
        result.claimed = true;
        // The size must match exactly: a 2-byte value leaves the word claimed but not readable.
        result.readable = slot.object->m_value.size() == bytes.size();
        if (result.readable)
        {
            std::copy(slot.object->m_value.begin(), slot.object->m_value.end(), bytes.begin());
        }
    }
    else if (slot.parameter != nullptr)
    {
        result.claimed = true;
        result.readable = slot.parameter->CopyValueData(bytes.data(), static_cast<uint32_t>(bytes.size())) != 0;
    }
    // An unreadable word also yields 0, so callers must test readable before they use the value.
    result.value = result.readable ? WordOf(bytes.data()) : 0;
    return result;
}

bool CMotorSensorParameterException::ReadDefaultWord(int word, uint32_t* value) const
{
    const CObjectEntry* entry = m_slots[kAxisWord1 + word].object;
    if (entry == nullptr)
    {
        return false;
    }
    const CDvxDataConversion conversion;
    return conversion.GetNumberFormat(entry->m_defaultValue) == CDvxDataConversion::kHexadecimalFormat
               ? conversion.HexTextToUInt32(entry->m_defaultValue, value, true)
               : conversion.DecTextToUInt32(entry->m_defaultValue, value, true);
}

void CMotorSensorParameterException::ReportSlot(const SSlot& slot, uint32_t code)
{
    // The slot must hold an entry: without an object, the parameter pointer is passed on
    // unchecked.
    if (slot.object != nullptr)
    {
        ReportObjectError(1, slot.object, code);
    }
    else
    {
        ReportParameterError(slot.parameter, code);
    }
}

int CMotorSensorParameterException::WriteClaimed(SRun& run, EObject object, bool counted, bool reportFailure)
{
    const SSlot& slot = m_slots[object];
    if (!IsClaimed(object))
    {
        return 1;
    }
    const int result = slot.object != nullptr
                           ? WriteReported(*this, m_wrapper, slot.object, &run.runFlag, reportFailure)
                           : WriteReported(*this, m_wrapper, slot.parameter, &run.runFlag, reportFailure);
    if (counted)
    {
        UpdateProgress(run.job, ++run.step);
    }
    return result;
}

int CMotorSensorParameterException::WriteAxisWord(SRun& run, int word, uint32_t value, bool counted,
                                                  bool reportFailure)
{
    const SSlot& slot = m_slots[kAxisWord1 + word];
    const std::array<uint8_t, 4> bytes = LittleEndianWord(value);
    // The value goes into the claimed entry itself and stays there after the write, so the file's
    // own value must have been read beforehand.
    if (slot.object != nullptr)
    {
        slot.object->SetValue(bytes.data(), static_cast<uint32_t>(bytes.size()));
    }
    else if (slot.parameter != nullptr)
    {
        slot.parameter->SetValueData(bytes.data(), static_cast<uint32_t>(bytes.size()));
    }
    return WriteClaimed(run, static_cast<EObject>(kAxisWord1 + word), counted, reportFailure);
}

int CMotorSensorParameterException::Execute(CParameterProcessBase* job, uint32_t& position,
                                            const std::atomic<int>& runFlag)
{
    // The run counts from the old position, while the caller's position moves past all claims at
    // once, even when there is no wrapper.
    SRun run{job, runFlag, position};
    position += m_count;
    if (m_wrapper == nullptr)
    {
        return 0;
    }
    // This must come before WritePlaceholders, which may replace the values in the entries.
    AxisWords words;
    for (int word = 0; word < 3; ++word)
    {
        words[word] = ReadAxisWord(word);
    }
    int result = WritePlaceholders(run, words);
    // Not every member claims all of these; WriteClaimed returns 1 for an unclaimed one and takes
    // no step.
    for (EObject object : {k3001Sub3, k3010Sub1, k3020Sub1, k6402})
    {
        if (!WriteClaimed(run, object, true))
        {
            result = 0;
        }
    }
    for (int word = 0; word < 3; ++word)
    {
        if (!words[word].claimed)
        {
            continue;
        }
        if (words[word].readable)
        {
            if (!WriteAxisWord(run, word, words[word].value, true))
            {
                result = 0;
            }
            continue;
        }
        // A word the file gives no 4-byte value is refused rather than written as a made-up value.
        if (runFlag.load() != 0)
        {
            ReportSlot(m_slots[kAxisWord1 + word], ErrorCode::kBadParameter);
            result = 0;
        }
        UpdateProgress(job, ++run.step);
    }
    for (EObject object : m_lastPhase)
    {
        if (!WriteClaimed(run, object, true))
        {
            result = 0;
        }
    }
    // Claimed only to keep them from the device.
    for (EObject object : {k3241Sub1, k3241Sub2, k3241Sub3, k3241Sub4, k3241Sub5})
    {
        // These get a progress step without a write, because collecting them raised the count.
        if (IsClaimed(object))
        {
            UpdateProgress(job, ++run.step);
        }
    }
    // Brings the progress to the end of this rule's range even if fewer steps were taken, as when
    // an object was claimed twice but written once.
    UpdateProgress(job, position);
    return result;
}
