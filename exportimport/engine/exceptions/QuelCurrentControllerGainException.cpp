/*
 * Collects up to two gain entries and writes them after comparing the device's motor data with the
 * file's. DeviceHoldsFileValue makes that comparison for one sub-index at a time, and Execute
 * needs both to match before it writes.
 */
#include "exportimport/engine/exceptions/QuelCurrentControllerGainException.h"

#include "core/od/ObjectDictionary.h"
#include "core/od/ObjectEntry.h"
#include "exportimport/engine/ExportImportCommunicationWrapper.h"
#include "exportimport/engine/exceptions/ReportedWrite.h"

int CQuelCurrentControllerGainException::Reset()
{
    m_proportionalGain = nullptr;
    m_integralGain = nullptr;
    return ResetCount();
}

int CQuelCurrentControllerGainException::CollectObject(CObjectEntry* entry)
{
    if (entry == nullptr || entry->GetIndex() != kGainObject ||
        (entry->GetSubIndex() != 1 && entry->GetSubIndex() != 2))
    {
        return 0;
    }
    (entry->GetSubIndex() == 1 ? m_proportionalGain : m_integralGain) = entry;
    AddCount();
    return 1;
}

bool CQuelCurrentControllerGainException::DeviceHoldsFileValue(uint8_t subIndex, size_t size)
{
    // No dictionary, no entry or a value of another size counts as no match, so the gains are left
    // out.
    const CObjectEntry* file = m_dictionary != nullptr ? m_dictionary->FindEntry(kMotorDataObject, subIndex) : nullptr;
    if (file == nullptr || file->m_value.size() != size)
    {
        return false;
    }
    CObjectEntry device;
    // The copy gives the read the file's address and type without touching the file's own entry.
    device.Assign(*file);
    // A read that fills nothing must not leave the file's value standing in for the device's.
    device.ClearValue();
    uint32_t code = 0;
    return m_wrapper->ReadObject(&device, &code) && device.m_value == file->m_value;
}

int CQuelCurrentControllerGainException::Execute(CParameterProcessBase* job, uint32_t& position,
                                                 const std::atomic<int>& runFlag)
{
    // The position jumps to the rule's end at once while step follows the single writes: from 10
    // with two gains, position is 12 and the steps are 11 and 12. The progress thus ends at 12
    // even when no gain is written.
    uint32_t step = position;
    position += m_count;
    int result = m_wrapper != nullptr ? 1 : 0;
    // The wrapper test must come first, because DeviceHoldsFileValue uses the wrapper unchecked.
    if (m_wrapper != nullptr && DeviceHoldsFileValue(1, 4) && DeviceHoldsFileValue(2, 2))
    {
        for (CObjectEntry* gain : {m_proportionalGain, m_integralGain})
        {
            if (gain == nullptr)
            {
                continue;
            }
            // The write is the condition, so the second gain is still tried after the first has
            // failed, and the 0 is kept.
            result = WriteReportedStep(*this, m_wrapper, gain, runFlag, job, step) ? result : 0;
        }
    }
    UpdateProgress(job, position);
    Reset();
    return result;
}
