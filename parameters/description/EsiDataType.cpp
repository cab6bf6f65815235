/*
 * Reads a data type from XML and classifies it by its children: any SubItem makes it a record,
 * otherwise an ArrayInfo makes it an array, and with neither it is a plain variable. ReadFromXml
 * chooses the branch and the helpers fill in bounds or sub-items, each returning the cursor to the
 * element it started from. Incomplete details do not fail the type; they leave zeros or partly
 * filled items.
 */
#include "parameters/description/EsiDataType.h"

#include "core/xml/XmlHandle.h"
#include "core/xml/XmlNumberText.h"

#include <algorithm>

namespace
{
constexpr uint16_t kReadOnlyFlags = 3;
constexpr uint16_t kDefaultFlags = 1;
constexpr uint16_t kBackupFlags = 0;
// More elements than any object can hold as sub-indices; a larger count is kept as this.
constexpr uint32_t kElementCountBound = 0x10000;

// Fails on a missing, unreadable or negative number and then leaves the output alone. Larger
// counts are capped: 70000 is returned as 65536.
bool ChildCount(CXmlHandle& cursor, const char* name, uint32_t* value)
{
    CStdStr text;
    int64_t number = 0;
    if (!cursor.GetChildElementText(name, 0, &text) || !XmlTextToInt64(text, &number) || number < 0)
    {
        return false;
    }
    *value = number < kElementCountBound ? static_cast<uint32_t>(number) : kElementCountBound;
    return true;
}
}

CEsiDataType::CEsiDataType() = default;

CEsiDataType::~CEsiDataType() = default;

bool CEsiDataType::ReadFromXml(CXmlHandle& cursor)
{
    // One walk along the sub-items: a search from the first child for each would take a time
    // that grows with the square of their count.
    if (!cursor.GoToChildElement("SubItem", 0))
    {
        m_objectCode = kVar;
        if (cursor.HasChildElement("ArrayInfo", 0))
        {
            m_objectCode = kArray;
            cursor.GetChildElementText("BaseType", 0, &m_elementType);
            if (!ReadArrayInfo(cursor))
            {
                // ReadArrayInfo writes the members as it goes, so a failure in a later dimension
                // would leave a partial count. The type remains an array, with zero elements.
                m_lowerBound = 0;
                m_elementCount = 0;
            }
        }
        return true;
    }
    m_objectCode = kRecord;
    do
    {
        auto item = std::make_unique<CEsiSubItem>();
        // The result is ignored: an incomplete sub-item stays in the list with the fields read so
        // far, so the later ones keep their positions.
        ReadSubItem(cursor, *item);
        m_subItems.push_back(std::move(item));
    } while (cursor.GoToNextSiblingElement("SubItem"));
    cursor.GoToParentElement();
    return true;
}

bool CEsiDataType::ReadArrayInfo(CXmlHandle& cursor)
{
    // A type of several dimensions holds its elements one after another.
    m_elementCount = 1;
    bool first = true;
    for (bool more = cursor.GoToChildElement("ArrayInfo", 0); more; more = cursor.GoToNextSiblingElement("ArrayInfo"))
    {
        uint32_t lowerBound = 0;
        uint32_t elements = 0;
        // Only the first dimension needs a lower bound; those of later dimensions are not read.
        if ((first && !ChildCount(cursor, "LBound", &lowerBound)) || !ChildCount(cursor, "Elements", &elements))
        {
            cursor.GoToParentElement();
            return false;
        }
        if (first)
        {
            m_lowerBound = lowerBound;
            first = false;
        }
        // Dimensions of 3 and 4 elements give 12. The product is formed in 64 bits because two
        // capped factors, 65536 times 65536, would wrap to 0 in 32 bits and slip under the bound.
        m_elementCount = static_cast<uint32_t>(
            std::min<uint64_t>(uint64_t{m_elementCount} * elements, kElementCountBound));
    }
    cursor.GoToParentElement();
    return true;
}

// Succeeds only with a name, a type and at least one of the three flags. Fields read before a
// failure keep their values, but the object flags are then not worked out.
bool CEsiDataType::ReadSubItem(CXmlHandle& cursor, CEsiSubItem& item)
{
    item = CEsiSubItem();
    int8_t subIndex = 0;
    if (cursor.GetChildElementInt8("SubIdx", &subIndex))
    {
        // The number is read as signed and stored as unsigned, so -1 becomes sub-index 255.
        item.subIndex = static_cast<uint8_t>(subIndex);
        item.hasSubIndex = true;
    }
    if (!cursor.GetChildElementText("Name", 0, &item.name) || !cursor.GetChildElementText("Type", 0, &item.type))
    {
        return false;
    }
    if (!cursor.GoToChildElement("Flags", 0))
    {
        return false;
    }
    const bool hasAccess = cursor.GetChildElementText("Access", 0, &item.access);
    const bool hasPdoMapping = cursor.GetChildElementText("PdoMapping", 0, &item.pdoMapping);
    int16_t backup = 0;
    const bool hasBackup = cursor.GetChildElementInt16("Backup", &backup);
    if (hasBackup)
    {
        item.backup = static_cast<uint16_t>(backup);
    }
    // The properties are looked up from the sub-item, not from its flags, so the cursor must be
    // back there before ReadSubItemProperties runs.
    cursor.GoToParentElement();
    if (!hasAccess && !hasPdoMapping && !hasBackup)
    {
        return false;
    }
    ReadSubItemProperties(cursor, item);
    return true;
}

// Needs access and backup to be read already, since they decide the flags when no property does.
void CEsiDataType::ReadSubItemProperties(CXmlHandle& cursor, CEsiSubItem& item)
{
    item.objectFlags = kReadOnlyFlags;
    bool found = false;
    if (cursor.GoToChildElement("Property", 0))
    {
        do
        {
            CStdStr name;
            int16_t flags = 0;
            if (cursor.GetChildElementText("Name", 0, &name) && name == "ObjFlags" &&
                cursor.GetChildElementInt16("Value", &flags))
            {
                // The walk does not stop at a match, so the last readable ObjFlags property wins.
                item.objectFlags = static_cast<uint16_t>(flags);
                found = true;
            }
        } while (cursor.GoToNextSiblingElement("Property"));
        cursor.GoToParentElement();
    }
    if (!found)
    {
        // Read-only access takes precedence over backup: "ro" with backup 1 gives 3, "rw" with
        // backup 1 gives 0, and "rw" without it gives 1.
        item.objectFlags = item.access == "ro" ? kReadOnlyFlags : item.backup != 1 ? kDefaultFlags : kBackupFlags;
    }
}
