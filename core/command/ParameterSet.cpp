/*
 * Keeps named byte blocks in an ordered list and stamps changes so that callers can tell whether
 * what they kept is still good. A set owns its entries, and access by name goes through FindEntry,
 * a walk from the front. Two process-wide counters feed the stamps: ChangeVersion marks new
 * contents of one entry, ChangeLayout a changed list. Writing a value therefore leaves the layout
 * stamp alone, and positions kept by a lookup stay good.
 */
#include "core/command/ParameterSet.h"

#include <algorithm>

#include <atomic>

namespace
{
// The layout stamps: a count in the bits above those that CSettingLookup keeps a position in.
constexpr uint64_t kLayoutStep = uint64_t{1} << 16;
std::atomic<uint64_t> g_lastLayout{0};
std::atomic<uint64_t> g_lastEntryVersion{0};

// The old bytes are gone even when the answer is false. The block is emptied before the source is
// read, so data must not point into it.
bool StoreBytes(std::vector<uint8_t>& block, const void* data, uint32_t size)
{
    block.clear();
    if (data == nullptr || size == 0)
    {
        return false;
    }
    const auto* bytes = static_cast<const uint8_t*>(data);
    block.assign(bytes, bytes + size);
    return true;
}
}

void CParameterSetEntry::Assign(const CParameterSetEntry& source)
{
    if (&source == this)
    {
        return;
    }
    m_name = source.m_name;
    m_type = source.m_type;
    m_defaultValue = source.m_defaultValue;
    m_value = source.m_value;
    // Taken over, not drawn anew: the contents are now those of the source, and equal stamps say
    // so.
    m_version = source.m_version;
}

bool CParameterSetEntry::IsEqual(const CParameterSetEntry& other) const
{
    if (&other == this)
    {
        return true;
    }
    return m_name == other.m_name && m_value == other.m_value;
}

bool CParameterSetEntry::SetDefaultValue(const void* data, uint32_t size)
{
    // Drawn even when the data is refused, as StoreBytes empties the block then too.
    ChangeVersion();
    return StoreBytes(m_defaultValue, data, size);
}

bool CParameterSetEntry::SetValue(const void* data, uint32_t size)
{
    ChangeVersion();
    return StoreBytes(m_value, data, size);
}

bool CParameterSetEntry::InitFromText(const CStdStr& name, const CStdStr& text)
{
    m_name = name;
    m_type = 0;
    // This call also draws the stamp that covers the name and type written above. An empty text
    // answers false, yet both are set.
    return SetDefaultValue(text.data(), static_cast<uint32_t>(text.size()));
}

void CParameterSetEntry::ChangeVersion()
{
    // fetch_add answers the count before the addition, so the first stamp is 1 and 0 stays with
    // fresh entries.
    m_version = g_lastEntryVersion.fetch_add(1, std::memory_order_relaxed) + 1;
}

void CParameterSet::Assign(const CParameterSet& source)
{
    if (&source == this)
    {
        return;
    }
    // Destroys the old entries: pointers to them from FindEntry or GetEntry end here.
    m_entries.clear();
    for (const auto& entry : source.m_entries)
    {
        auto copy = std::make_unique<CParameterSetEntry>();
        copy->Assign(*entry);
        m_entries.push_back(std::move(copy));
    }
    ChangeLayout();
}

bool CParameterSet::IsEqual(const CParameterSet& other) const
{
    if (&other == this)
    {
        return true;
    }
    if (m_entries.size() != other.m_entries.size())
    {
        return false;
    }
    for (size_t i = 0; i < m_entries.size(); ++i)
    {
        if (!m_entries[i]->IsEqual(*other.m_entries[i]))
        {
            return false;
        }
    }
    return true;
}

CParameterSet::CParameterSet()
{
    // An empty set needs a stamp too: a CSettingLookup starts with 0 and would take a set left at
    // 0 for a match at position 0.
    ChangeLayout();
}

void CParameterSet::ChangeLayout()
{
    // The first stamp is 0x10000, the next 0x20000; the low 16 bits stay zero for the position.
    m_layout = g_lastLayout.fetch_add(kLayoutStep, std::memory_order_relaxed) + kLayoutStep;
}

std::unique_ptr<CParameterSet> CParameterSet::Clone() const
{
    auto copy = std::make_unique<CParameterSet>();
    copy->Assign(*this);
    return copy;
}

CParameterSetEntry* CParameterSet::FindEntry(const CStdStr& name) const
{
    for (const auto& entry : m_entries)
    {
        if (entry->GetName().CompareNoCase(name.c_str()) == 0)
        {
            return entry.get();
        }
    }
    return nullptr;
}

bool CParameterSet::AddEntry(const CStdStr& name, const void* data, uint32_t size)
{
    if (FindEntry(name) != nullptr)
    {
        return false;
    }
    auto entry = std::make_unique<CParameterSetEntry>();
    entry->SetName(name);
    // The answer is dropped: an entry without bytes still joins, with an empty default.
    entry->SetDefaultValue(data, size);
    m_entries.push_back(std::move(entry));
    ChangeLayout();
    return true;
}

bool CParameterSet::AddTextEntry(const CStdStr& name, const CStdStr& text)
{
    if (FindEntry(name) != nullptr)
    {
        return false;
    }
    auto entry = std::make_unique<CParameterSetEntry>();
    entry->InitFromText(name, text);
    m_entries.push_back(std::move(entry));
    ChangeLayout();
    return true;
}

bool CParameterSet::RemoveEntry(const CStdStr& name)
{
    const auto found = std::find_if(m_entries.begin(), m_entries.end(),
                                    [&name](const auto& entry) { return entry->GetName() == name; });
    if (found == m_entries.end())
    {
        return false;
    }
    // Later entries move down one position, so kept positions are wrong from here on and a new
    // stamp is due. The entry objects do not move in memory; pointers to the others stay good.
    m_entries.erase(found);
    ChangeLayout();
    return true;
}

bool CParameterSet::GetValue(const CStdStr& name, void* buffer, uint32_t size) const
{
    return CopyValue(FindEntry(name), buffer, size);
}

bool CParameterSet::GetValueText(const CStdStr& name, CStdStr& text) const
{
    const CParameterSetEntry* entry = FindEntry(name);
    if (entry == nullptr)
    {
        return false;
    }
    // An entry without a value gives an empty text and true, where GetValue answers false.
    text.assign(entry->GetValue().begin(), entry->GetValue().end());
    return true;
}

bool CParameterSet::SetValue(const CStdStr& name, const void* data, uint32_t size)
{
    CParameterSetEntry* entry = FindEntry(name);
    return entry != nullptr && entry->SetValue(data, size);
}

bool CParameterSet::SetValueText(const CStdStr& name, const CStdStr& text)
{
    CParameterSetEntry* entry = FindEntry(name);
    return entry != nullptr && entry->SetValue(text.data(), static_cast<uint32_t>(text.size()));
}

bool CParameterSet::DeleteAllEntries()
{
    m_entries.clear();
    ChangeLayout();
    return true;
}

std::unique_ptr<CParameterSet> CLayerParameterSet::Clone() const
{
    auto copy = std::make_unique<CLayerParameterSet>();
    // Assign alone would leave the layer of the copy at 0.
    copy->AssignLayerSet(*this);
    return copy;
}

void CLayerParameterSet::AssignLayerSet(const CLayerParameterSet& source)
{
    if (&source == this)
    {
        return;
    }
    Assign(source);
    m_layer = source.m_layer;
}

bool CLayerParameterSet::IsEqualLayerSet(const CLayerParameterSet& other) const
{
    if (&other == this)
    {
        return true;
    }
    return IsEqual(other) && m_layer == other.m_layer;
}
