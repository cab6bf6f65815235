// CParameterDictionaryConverter: turns the entries of a parameter dictionary read from a device
// description into CANopen object dictionary entries (ParameterName, ObjectType, DataType,
// AccessType, limits, DefaultValue, PDOMapping, ObjFlags). The derived converters decide the
// names, the access type and the ObjFlags; the rest is shared here.
#pragma once

#include "core/text/StdStr.h"

#include <cstddef>
#include <cstdint>

class CObjectDictionary;
class CObjectEntry;
class CObjectEntryBase;
class CParameterDataType;
class CParameterEntry;
class CParameterEntryBase;
class CParameterTemplates;
class CStructuredParameterEntry;

// Objects of the converters' tables: indices and subindices, both bounds included.
struct SObjectRange
{
    uint16_t firstIndex;
    uint16_t lastIndex;
    uint8_t firstSubIndex;
    uint8_t lastSubIndex;
};

template <size_t Count>
bool IsListedObject(const SObjectRange (&ranges)[Count], uint16_t index, uint8_t subIndex)
{
    for (const SObjectRange& range : ranges)
    {
        if (index >= range.firstIndex && index <= range.lastIndex && subIndex >= range.firstSubIndex &&
            subIndex <= range.lastSubIndex)
        {
            return true;
        }
    }
    return false;
}

class CParameterDictionaryConverter
{
public:
    CParameterDictionaryConverter() = default;
    virtual ~CParameterDictionaryConverter() = default;

    // Converts one top-level entry: an invisible entry and a structured one without visible
    // sub-entries add nothing; a parameter without any access is left out with a log line.
    // False for a null entry, an entry of another class or a step that failed.
    bool ConvertEntry(const CParameterEntryBase* entry, CObjectDictionary* objectDictionary) const;

    // Borrowed; null converts without templates.
    void SetTemplates(const CParameterTemplates* templates) { m_templates = templates; }
    const CParameterTemplates* GetTemplates() const { return m_templates; }

    // The CiA 301 data type code of a simple parameter type code at the index.
    static int MapSimpleTypeCode(int32_t typeCode, uint16_t index, bool doublePrecision);

protected:
    // What a fill of one object entry came to.
    enum class EFill
    {
        Filled,
        // The parameter has no access the object dictionary can hold.
        LeftOut,
        Failed,
    };

    virtual bool SetSubEntryName(const CStructuredParameterEntry& parent, const CParameterEntry& subEntry,
                                 CObjectEntry& objectEntry) const = 0;
    virtual bool SetEntryName(const CParameterEntryBase& entry, CObjectEntryBase& objectEntry) const = 0;
    virtual bool SetAccessType(const CParameterEntry& entry, CObjectEntry& objectEntry) const = 0;
    virtual bool SetObjFlags(const CParameterEntry& entry, CObjectEntry& objectEntry) const = 0;

    // "rww" when the parameter maps into receive PDOs; false and nothing set otherwise.
    static bool SetRwwAccess(const CParameterEntry& entry, CObjectEntry& objectEntry);
    // The access of the parameter's flags template; false and nothing set without one.
    bool SetAccessFromFlagsTemplate(const CParameterEntry& entry, CObjectEntry& objectEntry) const;
    // The text of the parameter's access kind; false for an unset or noAccess kind.
    static bool SetAccessKindText(const CParameterEntry& entry, CObjectEntry& objectEntry);
    // "Reserved" for an internal entry when reserved names apply, else the label.
    static bool SetLabelOrReserved(const CParameterEntryBase& entry, bool reserved, CObjectEntryBase& objectEntry);

private:
    bool ConvertStructuredEntry(const CStructuredParameterEntry& entry, CObjectDictionary& objectDictionary) const;
    EFill FillObjectEntry(const CParameterEntry& entry, CObjectEntry& objectEntry) const;

    static bool HasUniformSubEntryTypes(const CStructuredParameterEntry& entry);
    static int ObjectTypeOf(const CStructuredParameterEntry& entry);
    static int ObjectDataTypeOf(const CParameterEntry& entry);
    static bool SetObjectLimits(const CParameterEntry& entry, CObjectEntry& objectEntry);
    static bool SetObjectDefaultValue(const CParameterEntry& entry, CObjectEntry& objectEntry);
    static bool SetWritableDefaultValue(const CParameterEntry& entry, CObjectEntry& objectEntry);
    static bool ApplyNodeIdDefault(const CParameterEntry& entry, CObjectEntry& objectEntry);

    const CParameterTemplates* m_templates = nullptr;
};
