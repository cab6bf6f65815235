/*
 * Supplies the behaviour that dictionary entries share: defaults for an entry without sub-entries
 * or a value, the filter test, and the copying, clearing and archiving of the base fields.
 * CStructuredObjectEntry runs CopyBase and the base Serialize before it handles its own part. The
 * filter pointer is shared between copies and survives Clear. IsKindOf compares the text in
 * m_classTag, so its answer depends on InitClassName having set that text.
 */
#include "core/od/ObjectEntryBase.h"

#include "core/archive/Archive.h"
#include "core/od/ObjectFilter.h"
#include "core/text/DvxDataConversion.h"
#include "core/xml/XmlParser.h"

#include <algorithm>

CObjectEntryBase::CObjectEntryBase()
    : m_filter(nullptr), m_index(0), m_objectType(0), m_classTag("CObjectEntryBase")
{
}

CObjectEntryBase::~CObjectEntryBase() = default;

bool CObjectEntryBase::HasUserLevel(CStdStr userLevel) const
{
    return m_userLevels.find(userLevel) != CStdStr::npos;
}

bool CObjectEntryBase::SetFilter(CObjectFilter* filter)
{
    m_filter = filter;
    return true;
}

bool CObjectEntryBase::GetIndexText(CStdStr* text) const
{
    // The digits are padded to four, so index 0x1A gives "0x001A".
    text->Format("0x%.4X", m_index);
    return true;
}

uint16_t CObjectEntryBase::GetIndex() const
{
    return m_index;
}

CObjectEntry* CObjectEntryBase::Find(uint16_t /*index*/, uint8_t /*subIndex*/)
{
    return nullptr;
}

int CObjectEntryBase::GetObjectCount() const
{
    return 0;
}

bool CObjectEntryBase::PassesFilter() const
{
    // Without a filter the test fails, so SetFilter has to come first. The name is tested before
    // m_acceptAll, so a hidden name stays hidden even when all indexes are accepted.
    if (m_filter == nullptr || !m_filter->IsNameAccepted(m_parameterName))
    {
        return false;
    }
    if (m_filter->m_acceptAll != 0)
    {
        return true;
    }
    // With 0x1000 and 0x1018 in the list, 0x1018 passes and 0x1017 does not; an empty list passes
    // nothing.
    const std::vector<uint16_t>& indexes = m_filter->m_indexes;
    return std::find(indexes.begin(), indexes.end(), m_index) != indexes.end();
}

std::unique_ptr<CObjectEntryBase> CObjectEntryBase::Clone() const
{
    return nullptr;
}

bool CObjectEntryBase::CopyBase(const CObjectEntryBase& other)
{
    if (&other != this)
    {
        m_filter = other.m_filter;
        m_index = other.m_index;
        m_parameterName = other.m_parameterName;
        m_objectType = other.m_objectType;
        m_userLevels = other.m_userLevels;
    }
    return true;
}

bool CObjectEntryBase::Clear()
{
    m_index = 0;
    m_objectType = 0;
    m_parameterName.clear();
    m_userLevels.clear();
    return true;
}

bool CObjectEntryBase::ClearValue()
{
    return false;
}

void CObjectEntryBase::SortSubEntries()
{
}

bool CObjectEntryBase::WriteXml(XML_PARSER* /*document*/) const
{
    return false;
}

void CObjectEntryBase::Serialize(CArchive& archive)
{
    if (archive.IsStoring())
    {
        archive << kArchiveVersion << m_index << m_parameterName << m_objectType << m_userLevels;
        return;
    }
    // Clear is virtual: on a structured entry it also deletes the sub-entries, so those loaded
    // afterwards are not appended to old ones.
    Clear();
    int32_t version = 0;
    archive >> version;
    if (version != kArchiveVersion)
    {
        throw CArchiveException(CArchiveException::badSchema,
                                CStdStr().Format("Object '%s' (Index %i)", m_parameterName.c_str(), m_index));
    }
    // The order has to match the storing branch above, field by field.
    archive >> m_index >> m_parameterName >> m_objectType >> m_userLevels;
}

bool CObjectEntryBase::IsKindOf(CStdStr className) const
{
    return m_classTag.CompareNoCase(className.c_str()) == 0;
}

void CObjectEntryBase::SetName(CStdStr name)
{
    m_parameterName = std::move(name);
}

void CObjectEntryBase::SetIndex(uint16_t index)
{
    m_index = index;
}

bool CObjectEntryBase::SetIndexText(CStdStr text)
{
    if (!CDvxDataConversion().HexTextToUInt16(text, &m_index))
    {
        // A failed conversion must not leave an earlier index or a partial result behind.
        m_index = 0;
        return false;
    }
    return true;
}

bool CObjectEntryBase::SetObjectTypeText(CStdStr text)
{
    if (!CDvxDataConversion().DecTextToUInt8(text, &m_objectType))
    {
        m_objectType = 0;
        return false;
    }
    return true;
}

void CObjectEntryBase::CloseXmlElement(XML_PARSER* document)
{
    document->GoToParent();
    // The document node has an empty name; past it there is no node at all.
    if (document->IsCurrentElementTag("<>") || document->IsCurrentElementTag(""))
    {
        document->ResetCursor();
    }
}
