// CEsiDataType: one DataType of an EtherCAT slave information file, with the reader of its
// element: its object code (7 VAR, 8 ARRAY, 9 RECORD), for an array type its element type and
// bounds (ArrayInfo), and its sub-items (CEsiSubItem), each with name, sub-index, type, access,
// backup, object flags and PDO mapping.
#pragma once

#include "core/text/StdStr.h"

#include <cstdint>
#include <memory>
#include <vector>

class CXmlHandle;

struct CEsiSubItem
{
    CStdStr name;
    uint8_t subIndex = 0;
    // Whether the item names its sub-index: the item of an array's elements (ETG.2000) names none.
    bool hasSubIndex = false;
    CStdStr type;
    CStdStr access;
    uint16_t backup = 0;
    uint16_t objectFlags = 0;
    CStdStr pdoMapping;
};

class CEsiDataType
{
public:
    static constexpr uint8_t kVar = 7;
    static constexpr uint8_t kArray = 8;
    static constexpr uint8_t kRecord = 9;

    CEsiDataType();
    virtual ~CEsiDataType();
    CEsiDataType(const CEsiDataType&) = delete;
    CEsiDataType& operator=(const CEsiDataType&) = delete;

    // With the cursor on a DataType element, which it leaves there: without SubItem children the
    // object code is 8 (an ArrayInfo child, with BaseType and the bounds read) or 7; else 9 and
    // every SubItem is appended, also one read only in part. Always true: every SubItem found is
    // entered.
    bool ReadFromXml(CXmlHandle& cursor);

    uint8_t GetObjectCode() const { return m_objectCode; }
    const std::vector<std::unique_ptr<CEsiSubItem>>& GetSubItems() const { return m_subItems; }
    // An array type: the BaseType text, the LBound of its first ArrayInfo and the number of its
    // elements (the Elements of every ArrayInfo multiplied, 0 when one is missing or 0).
    const CStdStr& GetElementType() const { return m_elementType; }
    uint32_t GetLowerBound() const { return m_lowerBound; }
    uint32_t GetElementCount() const { return m_elementCount; }

private:
    // With the cursor on a SubItem; false when Name, Type or Flags with one of its values is
    // missing (the fields read before the stop are kept).
    static bool ReadSubItem(CXmlHandle& cursor, CEsiSubItem& item);
    // The object flags: a property ObjFlags, else 3 for access "ro", else 1, or 0 with backup 1.
    static void ReadSubItemProperties(CXmlHandle& cursor, CEsiSubItem& item);

    // The bounds of the ArrayInfo children; false when one is missing or out of range.
    bool ReadArrayInfo(CXmlHandle& cursor);

    uint8_t m_objectCode = 0;
    CStdStr m_elementType;
    uint32_t m_lowerBound = 0;
    uint32_t m_elementCount = 0;
    std::vector<std::unique_ptr<CEsiSubItem>> m_subItems;
};
