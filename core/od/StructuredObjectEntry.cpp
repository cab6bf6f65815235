/*
 * Owns an ordered list of sub-entries and passes filter, search, clearing, XML and archive
 * requests on to them. Sub-entries enter as clones through AddSubEntry or are built in place by
 * ReadXml, so no two structured entries share one. Assign and ReadXml empty the list before
 * filling it. In an archive the base part comes first, followed by a version, a count and the
 * tagged sub-entries.
 */
#include "core/od/StructuredObjectEntry.h"

#include "core/archive/Archive.h"
#include "core/od/ObjectEntry.h"
#include "core/xml/XmlParser.h"

#include <algorithm>

namespace
{
const char* const kObjectEntryClass = "CObjectEntry";

// The smallest archive form of one sub-entry: a class tag of at least its length byte, the base
// part (version, index, two empty texts, object type) and the entry part (version, subindex,
// three 32-bit numbers, five empty texts, the multiplier). A claimed count is checked against it
// before anything is read.
constexpr size_t kMinimumSubEntryArchiveSize = 1 + (4 + 2 + 1 + 1 + 1) + (4 + 1 + 3 * 4 + 5 * 1 + 4);
} // namespace

CStructuredObjectEntry::CStructuredObjectEntry()
{
    // In a constructor this virtual call reaches this class's own version, even while an object of
    // a derived class is being built.
    InitClassName();
}

CStructuredObjectEntry::~CStructuredObjectEntry() = default;

void CStructuredObjectEntry::InitClassName()
{
    m_classTag = "CStructuredObjectEntry";
}

bool CStructuredObjectEntry::SetFilter(CObjectFilter* filter)
{
    CObjectEntryBase::SetFilter(filter);
    // The filter reaches only the sub-entries present now. ReadXml and archive loading add new
    // ones without handing it on, so SetFilter has to run again after them.
    for (const auto& subEntry : m_subEntries)
    {
        subEntry->SetFilter(filter);
    }
    return true;
}

CObjectEntry* CStructuredObjectEntry::Find(uint16_t index, uint8_t subIndex)
{
    for (const auto& subEntry : m_subEntries)
    {
        if (CObjectEntry* found = subEntry->Find(index, subIndex))
        {
            return found;
        }
    }
    return nullptr;
}

int CStructuredObjectEntry::GetObjectCount() const
{
    return static_cast<int>(m_subEntries.size());
}

std::unique_ptr<CObjectEntryBase> CStructuredObjectEntry::Clone() const
{
    // The constructor sets the class tag, which Assign does not copy.
    auto copy = std::make_unique<CStructuredObjectEntry>();
    copy->Assign(*this);
    return copy;
}

bool CStructuredObjectEntry::Clear()
{
    CObjectEntryBase::Clear();
    return DeleteSubEntries();
}

bool CStructuredObjectEntry::ClearValue()
{
    for (const auto& subEntry : m_subEntries)
    {
        subEntry->ClearValue();
    }
    return true;
}

void CStructuredObjectEntry::SortSubEntries()
{
    // Sub-entries with equal sort subindexes keep their order, so which of two duplicates Find
    // reaches first does not change.
    std::stable_sort(m_subEntries.begin(), m_subEntries.end(), [](const auto& first, const auto& second) {
        return GetSortSubIndex(*first) < GetSortSubIndex(*second);
    });
}

bool CStructuredObjectEntry::WriteXml(XML_PARSER* document) const
{
    if (document == nullptr)
    {
        return false;
    }
    document->AddChildElement("StructuredObjectEntry");
    CStdStr text;
    GetIndexText(&text);
    document->SetAttribute("Index", text);
    document->SetAttribute("ParameterName", m_parameterName);
    document->SetAttribute("ObjectType", CStdStr().Format("%i", m_objectType));
    bool written = true;
    for (const auto& subEntry : m_subEntries)
    {
        if (!subEntry->WriteXml(document))
        {
            written = false;
            break;
        }
    }
    // Runs after a failed sub-entry too, so the caller's cursor is restored; the partly filled
    // element stays in the document.
    CloseXmlElement(document);
    return written;
}

void CStructuredObjectEntry::Serialize(CArchive& archive)
{
    CObjectEntryBase::Serialize(archive);
    if (archive.IsStoring())
    {
        archive << kArchiveVersion << static_cast<int32_t>(m_subEntries.size());
        for (const auto& subEntry : m_subEntries)
        {
            archive << subEntry->GetClassTag();
            subEntry->Serialize(archive);
        }
        return;
    }
    // Built after the base part was loaded, so that the error texts carry the name and index just
    // read.
    const CStdStr objectText = CStdStr().Format("Object '%s' (Index %i)", m_parameterName.c_str(), m_index);
    int32_t version = 0;
    archive >> version;
    if (version != kArchiveVersion)
    {
        throw CArchiveException(CArchiveException::badSchema, objectText);
    }
    // The least size of a sub-entry is 1 + 9 + 26 = 36 bytes, so a claimed count of 1000 needs at
    // least 36000.
    const uint32_t count = archive.ReadElementCount(kMinimumSubEntryArchiveSize);
    for (uint32_t i = 0; i < count; ++i)
    {
        CStdStr classTag;
        archive >> classTag;
        // Only plain entries can be read back; the form of another class cannot be skipped.
        if (classTag.CompareNoCase(kObjectEntryClass) != 0)
        {
            throw CArchiveException(CArchiveException::badClass,
                                    objectText + CStdStr().Format(": sub-entry class '%s'", classTag.c_str()));
        }
        // The tag is already consumed, so the sub-entry reads on from its base part. AddSubEntry
        // stores a clone, and this local object is dropped after each pass.
        CObjectEntry subEntry;
        subEntry.Serialize(archive);
        AddSubEntry(&subEntry);
    }
}

bool CStructuredObjectEntry::Assign(const CStructuredObjectEntry& other)
{
    // Without this exit, DeleteSubEntries would empty the very list that is to be copied.
    if (&other == this)
    {
        return true;
    }
    CopyBase(other);
    DeleteSubEntries();
    for (const auto& subEntry : other.m_subEntries)
    {
        AddSubEntry(subEntry.get());
    }
    return true;
}

bool CStructuredObjectEntry::AddSubEntry(const CObjectEntryBase* entry)
{
    if (entry == nullptr)
    {
        return false;
    }
    // Clone keeps the concrete class of the entry. A class that leaves the base version in place
    // yields null and is refused.
    std::unique_ptr<CObjectEntryBase> copy = entry->Clone();
    if (copy == nullptr)
    {
        return false;
    }
    m_subEntries.push_back(std::move(copy));
    return true;
}

bool CStructuredObjectEntry::DeleteSubEntries()
{
    m_subEntries.clear();
    return true;
}

bool CStructuredObjectEntry::ReadXml(XML_PARSER* document)
{
    if (document == nullptr)
    {
        return false;
    }
    // An absent attribute leaves its field as it was, since the base part is not cleared here; one
    // that is present but malformed sets the index or object type to 0.
    if (document->FindAttribute("Index"))
    {
        SetIndexText(document->GetCurrentAttributeText());
    }
    if (document->FindAttribute("ParameterName"))
    {
        SetName(document->GetCurrentAttributeText());
    }
    if (document->FindAttribute("ObjectType"))
    {
        SetObjectTypeText(document->GetCurrentAttributeText());
    }
    DeleteSubEntries();
    if (!document->GoToChild("ObjectEntry"))
    {
        return true;
    }
    // Moving to the next sibling relies on the sub-entry's ReadXml leaving the cursor on the
    // element it was given.
    do
    {
        auto subEntry = std::make_unique<CObjectEntry>();
        subEntry->ReadXml(document);
        m_subEntries.push_back(std::move(subEntry));
    } while (document->GoToNextSibling("ObjectEntry"));
    // Undoes the descent of GoToChild, so the caller finds the cursor on the structured element
    // again. The early return above made no descent and skips this.
    document->GoToParent();
    return true;
}
