/*
 * Models an enumeration as a simple base type plus an ordered list of owned entries, each pairing
 * a value with labels. Signedness and sizes come from the base type, while the texts and numbers
 * on offer are gathered by walking the entries in order. Adding an entry ties its value to the
 * base type and, where no format is set, makes it show as a label. Loading replaces the whole
 * content and, when it fails, leaves an empty enumeration behind before passing the exception on.
 */
#include "parameters/model/ParameterEnumDataType.h"

#include "core/archive/Archive.h"
#include "parameters/model/ArchiveNesting.h"

#include <algorithm>

// --- CParameterEnumEntry ---

void CParameterEnumEntry::CopyFrom(const CParameterEnumEntry& other)
{
    if (&other == this)
    {
        return;
    }
    uniqueID = other.uniqueID;
    value.CopyFrom(other.value);
    labels.CopyFrom(other.labels);
}

CParameterEnumEntry* CParameterEnumEntry::Clone() const
{
    auto* clone = new CParameterEnumEntry();
    clone->CopyFrom(*this);
    return clone;
}

// Looks through the texts of all labels, not just the one GetLabel picks, and needs an exact match
// including case.
int CParameterEnumEntry::HasLabel(const CStdStr& text) const
{
    const auto& all = labels.GetLabels();
    return std::any_of(all.begin(), all.end(), [&](const auto& label) { return label.second == text; }) ? 1 : 0;
}

int CParameterEnumEntry::AppendValueText(double a, double b, uint32_t decimals, std::vector<CStdStr>* texts,
                                         int format) const
{
    if (texts == nullptr)
    {
        return 0;
    }
    // For these two formats the label stands for the value, so a, b and decimals play no part;
    // other formats have the value itself append its scaled text.
    if (format == ParameterFormat::kOwn || format == ParameterFormat::kLabel)
    {
        texts->push_back(labels.GetLabel());
        return 1;
    }
    return value.AddScaledTextToList(a, b, decimals, texts, format);
}

void CParameterEnumEntry::Serialize(CArchive& archive)
{
    if (archive.IsStoring())
    {
        archive << uniqueID;
    }
    else
    {
        archive >> uniqueID;
    }
    value.Serialize(archive);
    labels.Serialize(archive);
}

// --- CParameterEnumDataType ---

CParameterEnumDataType::CParameterEnumDataType()
{
    CParameterEnumDataType::SetClassName();
    m_typeCode = ParameterTypeCode::kEnumeration;
}

void CParameterEnumDataType::SetClassName()
{
    static const CStdStr name("CParameterEnumDataType");
    m_className = &name;
}

int CParameterEnumDataType::IsSigned() const
{
    return m_baseType.IsSigned();
}

uint32_t CParameterEnumDataType::GetSize(int unit) const
{
    return m_baseType.GetSize(unit);
}

uint32_t CParameterEnumDataType::GetStorageSize(int unit) const
{
    return m_baseType.GetStorageSize(unit);
}

// Neither the name nor the value is checked against existing entries, so duplicates can be added;
// FindEnumEntry then returns the first one of that name.
int CParameterEnumDataType::AddEnumEntry(const CStdStr& uniqueID, const CParameterValue& value, const CLabels& labels)
{
    auto entry = std::make_unique<CParameterEnumEntry>();
    entry->uniqueID = uniqueID;
    entry->value.CopyFrom(value);
    entry->labels.CopyFrom(labels);
    // The type is set before the format is tested, and a format the value already carries is kept.
    // The entry is added even when the value refuses the type.
    if (entry->value.SetDataType(&m_baseType) && entry->value.GetFormat() == ParameterFormat::kUnset)
    {
        entry->value.SetFormat(ParameterFormat::kLabel);
    }
    m_entries.push_back(std::move(entry));
    return 1;
}

int CParameterEnumDataType::RemoveAllEntries()
{
    m_entries.clear();
    return 1;
}

CParameterEnumEntry* CParameterEnumDataType::FindEnumEntry(const CStdStr& name) const
{
    // An empty name finds nothing, even if an entry without a name is in the list.
    if (name.empty())
    {
        return nullptr;
    }
    for (const auto& entry : m_entries)
    {
        if (entry->uniqueID == name)
        {
            return entry.get();
        }
    }
    return nullptr;
}

void CParameterEnumDataType::CopyFrom(const CParameterEnumDataType& other)
{
    // Without this test a self-copy would empty the list below before its entries could be cloned.
    if (&other == this)
    {
        return;
    }
    m_typeCode = other.m_typeCode;
    m_uniqueID = other.m_uniqueID;
    m_baseType.CopyFrom(other.m_baseType);
    RemoveAllEntries();
    for (const auto& entry : other.m_entries)
    {
        m_entries.emplace_back(entry->Clone());
    }
}

CParameterDataType* CParameterEnumDataType::Clone() const
{
    auto* clone = new CParameterEnumDataType();
    clone->CopyFrom(*this);
    return clone;
}

int CParameterEnumDataType::GetValueTexts(double a, double b, uint32_t decimals, std::vector<CStdStr>* texts,
                                          int format) const
{
    if (texts == nullptr)
    {
        return 0;
    }
    // The list is replaced, not extended. A failing entry turns the answer to 0 but the rest are
    // still gathered, and equal texts are kept, unlike equal numbers in CollectValues.
    texts->clear();
    int answer = 1;
    for (const auto& entry : m_entries)
    {
        if (!entry->AppendValueText(a, b, decimals, texts, format))
        {
            answer = 0;
        }
    }
    return answer;
}

namespace
{
// One loop for the three number types; read does the scaling and the conversion to T. Entries
// reading 3, 5, 3 give the list 3, 5 and the answer 1. If the 5 cannot be read, the list is just 3
// and the answer 0, so a caller may get a partial list with a failure. No entries give an empty
// list and 1.
template <class T, class Read>
int CollectValues(const std::vector<std::unique_ptr<CParameterEnumEntry>>& entries, std::vector<T>* values, Read read)
{
    if (values == nullptr)
    {
        return 0;
    }
    values->clear();
    int answer = 1;
    for (const auto& entry : entries)
    {
        T number{};
        if (!read(entry->value, &number))
        {
            answer = 0;
            continue;
        }
        // Compared after scaling, so different stored values that scale to the same number appear
        // once, at the first one's place.
        if (std::find(values->begin(), values->end(), number) == values->end())
        {
            values->push_back(number);
        }
    }
    return answer;
}
}

int CParameterEnumDataType::GetValuesDouble(double a, double b, std::vector<double>* values) const
{
    return CollectValues(m_entries, values,
                         [&](const CParameterValue& v, double* n) { return v.GetScaledDouble(a, b, n); });
}

int CParameterEnumDataType::GetValuesInt64(double a, double b, std::vector<int64_t>* values) const
{
    return CollectValues(m_entries, values,
                         [&](const CParameterValue& v, int64_t* n) { return v.GetScaledInt64(a, b, n); });
}

int CParameterEnumDataType::GetValuesUInt64(double a, double b, std::vector<uint64_t>* values) const
{
    return CollectValues(m_entries, values,
                         [&](const CParameterValue& v, uint64_t* n) { return v.GetScaledUInt64(a, b, n); });
}

void CParameterEnumDataType::Serialize(CArchive& archive)
{
    if (archive.IsStoring())
    {
        CParameterDataType::Serialize(archive);
        archive << m_uniqueID;
        m_baseType.Serialize(archive);
        // The count goes ahead of the entries because the load below needs it to know how many to
        // read; both branches must keep the same order.
        archive << static_cast<uint32_t>(m_entries.size());
        for (const auto& entry : m_entries)
        {
            entry->Serialize(archive);
        }
        return;
    }
    RemoveAllEntries();
    try
    {
        CParameterDataType::Serialize(archive);
        archive >> m_uniqueID;
        m_baseType.Serialize(archive);
        // An entry holds at least its name prefix, a value and labels: well over 16 bytes.
        const uint32_t count = archive.ReadElementCount(16);
        for (uint32_t i = 0; i < count; ++i)
        {
            const CArchiveNesting nesting(archive);
            auto entry = std::make_unique<CParameterEnumEntry>();
            entry->Serialize(archive);
            m_entries.push_back(std::move(entry));
        }
        // Tested inside the try, so a wrong type code discards the entries just read like any
        // other failed load.
        if (m_typeCode != ParameterTypeCode::kEnumeration)
        {
            throw CArchiveException(CArchiveException::badSchema, "enumeration type code");
        }
    }
    catch (...)
    {
        // Entries read before the failure are dropped along with the name and base type, so no
        // half-loaded enumeration remains; the rethrow lets the caller know.
        RemoveAllEntries();
        m_uniqueID.clear();
        m_baseType = CParameterSimpleDataType();
        m_typeCode = ParameterTypeCode::kEnumeration;
        throw;
    }
}
