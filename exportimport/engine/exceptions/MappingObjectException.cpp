#include "exportimport/engine/exceptions/MappingObjectException.h"

#include "core/error/ErrorCodes.h"
#include "core/od/ObjectEntry.h"
#include "exportimport/engine/ExportImportCommunicationWrapper.h"
#include "exportimport/engine/ParameterExportImportReportHandling.h"
#include "parameters/model/ParameterEntry.h"

#include <algorithm>

namespace
{
// The report's kind "Error Reading Values from File".
constexpr int kObjectErrorReadingFile = 4;

// What the writing of a mapping object does with an entry of either kind.
std::unique_ptr<CObjectEntry> MakeClearingCopy(const CObjectEntry& entry)
{
    auto copy = std::make_unique<CObjectEntry>();
    copy->Assign(entry);
    copy->SetValueText("0");
    return copy;
}

std::unique_ptr<CParameterEntry> MakeClearingCopy(const CParameterEntry& entry)
{
    auto copy = std::make_unique<CParameterEntry>();
    copy->CopyFrom(entry);
    // Only a one-byte count is set to 0.
    if (copy->GetValue().GetDataSize() == 1)
    {
        const uint8_t zero = 0;
        copy->GetValue().SetRawData(&zero, 1);
    }
    return copy;
}

int WriteEntry(CExportImportCommunicationWrapper& wrapper, CObjectEntry* entry, uint32_t* code)
{
    return wrapper.WriteObject(entry, code);
}

int WriteEntry(CExportImportCommunicationWrapper& wrapper, CParameterEntry* entry, uint32_t* code)
{
    return wrapper.WriteParameter(entry, code);
}

void ReportEntry(CParameterException& owner, CObjectEntry* entry, uint32_t code)
{
    owner.ReportObjectError(1, entry, code);
}

void ReportEntry(CParameterException& owner, CParameterEntry* entry, uint32_t code)
{
    owner.ReportParameterError(entry, code);
}

// Whether the file gives the entry a value; the number a count with a value holds; the name a
// report line gives the entry.
bool HasValue(const CObjectEntry& entry)
{
    return !entry.m_value.empty();
}

bool HasValue(const CParameterEntry& entry)
{
    return entry.GetValue().GetDataSize() != 0;
}

unsigned CountOf(const CObjectEntry& entry)
{
    return entry.m_value[0];
}

unsigned CountOf(const CParameterEntry& entry)
{
    return entry.GetValue().GetData()[0];
}

CStdStr NameOf(const CObjectEntry& entry)
{
    return entry.m_parameterName;
}

CStdStr NameOf(const CParameterEntry& entry)
{
    CStdStr label;
    entry.GetLabelText(&label);
    return label;
}

// What the file lacks of the count and the entries that replace an object's mapping; empty when
// it holds them all.
template <class TEntry>
CStdStr MissingPart(const std::vector<TEntry*>& entries, const TEntry* count)
{
    CStdStr missing;
    if (count == nullptr || !HasValue(*count))
    {
        return "The file gives no value for the count of entries (sub-index 0): the device keeps its mapping";
    }
    const unsigned number = CountOf(*count);
    for (unsigned subIndex = 1; subIndex <= number; ++subIndex)
    {
        const bool given = std::any_of(entries.begin(), entries.end(), [subIndex](const TEntry* entry) {
            return entry->GetSubIndex() == subIndex && HasValue(*entry);
        });
        if (!given)
        {
            missing.Format("The file gives the count %u but no value for sub-index %u: the device keeps its mapping",
                           number, subIndex);
            break;
        }
    }
    return missing;
}
} // namespace

template <class TEntry>
CMappingObjectException<TEntry>::CMappingObject::CMappingObject(uint16_t index,
                                                                CExportImportCommunicationWrapper* wrapper,
                                                                CMappingObjectException* owner)
    : m_index(index), m_wrapper(wrapper), m_owner(owner)
{
}

template <class TEntry>
int CMappingObjectException<TEntry>::CMappingObject::Write(CParameterProcessBase* job, uint32_t& counter,
                                                           const std::atomic<int>& runFlag)
{
    if (m_wrapper == nullptr || m_owner == nullptr)
    {
        return 0;
    }
    // An object of which the file gives no value is left as it is, like any such object.
    if (std::none_of(m_entries.begin(), m_entries.end(), [](const TEntry* entry) { return HasValue(*entry); }))
    {
        return 1;
    }
    const auto count = std::find_if(m_entries.begin(), m_entries.end(),
                                    [](const TEntry* entry) { return entry->GetSubIndex() == 0; });
    // The mapping is cleared only when the file holds the count and every entry it names;
    // otherwise nothing of the object is written and the report says what the file lacks.
    const CStdStr missing = MissingPart(m_entries, count != m_entries.end() ? *count : nullptr);
    if (!missing.empty())
    {
        if (m_owner->m_report != nullptr)
        {
            m_owner->m_report->AddObjectError(kObjectErrorReadingFile, m_index, 0,
                                              count != m_entries.end() ? NameOf(**count) : CStdStr(), CStdStr(),
                                              ErrorCode::kBadFileContent, missing);
        }
        return 0;
    }
    // The count of 0 opens the object for new sub-entries; it takes no progress step.
    const std::unique_ptr<TEntry> clearing = MakeClearingCopy(**count);
    uint32_t code = 0;
    if (runFlag.load() != 0 && !WriteEntry(*m_wrapper, clearing.get(), &code))
    {
        ReportEntry(*m_owner, clearing.get(), code);
        return 0;
    }
    int result = 1;
    for (TEntry* entry : m_entries)
    {
        if (entry->GetSubIndex() == 0)
        {
            continue;
        }
        if (result != 0 && runFlag.load() != 0 && !WriteEntry(*m_wrapper, entry, &code))
        {
            ReportEntry(*m_owner, entry, code);
            result = 0;
        }
        UpdateProgress(job, ++counter);
    }
    if (result != 0 && runFlag.load() != 0 && !WriteEntry(*m_wrapper, *count, &code))
    {
        ReportEntry(*m_owner, *count, code);
        result = 0;
    }
    UpdateProgress(job, ++counter);
    return result;
}

template <class TEntry>
bool CMappingObjectException<TEntry>::IsPdoMappingIndex(uint16_t index)
{
    return (index >= 0x1600 && index <= 0x17FF) || (index >= 0x1A00 && index <= 0x1BFF);
}

template <class TEntry>
bool CMappingObjectException<TEntry>::IsSyncManagerAssignmentIndex(uint16_t index)
{
    return index == 0x1C12 || index == 0x1C13;
}

template <class TEntry>
int CMappingObjectException<TEntry>::Claim(TEntry* entry)
{
    if (entry == nullptr || !IsClaimedIndex(entry->GetIndex()))
    {
        return 0;
    }
    const auto found = std::find_if(m_objects.begin(), m_objects.end(), [entry](const auto& object) {
        return object->GetIndex() == entry->GetIndex();
    });
    CMappingObject* object = found != m_objects.end() ? found->get() : nullptr;
    if (object == nullptr)
    {
        m_objects.push_back(std::make_unique<CMappingObject>(entry->GetIndex(), m_wrapper, this));
        object = m_objects.back().get();
    }
    object->AddEntry(entry);
    AddCount();
    return 1;
}

template <class TEntry>
int CMappingObjectException<TEntry>::Reset()
{
    m_objects.clear();
    return ResetCount();
}

template <class TEntry>
int CMappingObjectException<TEntry>::Execute(CParameterProcessBase* job, uint32_t& position,
                                             const std::atomic<int>& runFlag)
{
    uint32_t counter = position;
    position += m_count;
    int result = 1;
    for (const auto& object : m_objects)
    {
        if (runFlag.load() == 0)
        {
            break;
        }
        if (!object->Write(job, counter, runFlag))
        {
            result = 0;
        }
    }
    UpdateProgress(job, position);
    Reset();
    return result;
}

template class CMappingObjectException<CObjectEntry>;
template class CMappingObjectException<CParameterEntry>;
