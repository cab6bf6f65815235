#include "parameters/description/EsiDataType.h"

#include "core/xml/XmlHandle.h"

namespace
{
constexpr uint16_t kReadOnlyFlags = 3;
constexpr uint16_t kDefaultFlags = 1;
constexpr uint16_t kBackupFlags = 0;
}

CEsiDataType::CEsiDataType() = default;

CEsiDataType::~CEsiDataType() = default;

bool CEsiDataType::ReadFromXml(CXmlHandle& cursor)
{
    // One walk along the sub-items: a search from the first child for each would take a time
    // that grows with the square of their count.
    if (!cursor.GoToChildElement("SubItem", 0))
    {
        m_objectCode = cursor.HasChildElement("ArrayInfo", 0) ? kArray : kVar;
        return true;
    }
    m_objectCode = kRecord;
    do
    {
        auto item = std::make_unique<CEsiSubItem>();
        ReadSubItem(cursor, *item);
        m_subItems.push_back(std::move(item));
    } while (cursor.GoToNextSiblingElement("SubItem"));
    cursor.GoToParentElement();
    return true;
}

bool CEsiDataType::ReadSubItem(CXmlHandle& cursor, CEsiSubItem& item)
{
    item = CEsiSubItem();
    int8_t subIndex = 0;
    if (cursor.GetChildElementInt8("SubIdx", &subIndex))
    {
        item.subIndex = static_cast<uint8_t>(subIndex);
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
    cursor.GoToParentElement();
    if (!hasAccess && !hasPdoMapping && !hasBackup)
    {
        return false;
    }
    ReadSubItemProperties(cursor, item);
    return true;
}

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
                item.objectFlags = static_cast<uint16_t>(flags);
                found = true;
            }
        } while (cursor.GoToNextSiblingElement("Property"));
        cursor.GoToParentElement();
    }
    if (!found)
    {
        item.objectFlags = item.access == "ro" ? kReadOnlyFlags : item.backup != 1 ? kDefaultFlags : kBackupFlags;
    }
}
