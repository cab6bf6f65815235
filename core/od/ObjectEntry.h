// CObjectEntry: one object of a CANopen object dictionary (index and subindex, name, data type,
// access, limits, default value, PDO mapping, ObjFlags, unit and multiplier) with the object's
// current value as raw bytes, and the text conversions that parameter files and devices need.
#pragma once

#include "core/od/ObjectEntryBase.h"
#include "core/platform/DvxDragDrop.h"

#include <cstdint>
#include <vector>

// Data type codes: the CiA 301 data type indices, with 10 for structured data and 100 for arrays;
// an octet string, whose CiA 301 index 10 is taken by structured data, has 110.
enum EObjectDataType : int
{
    DataTypeUnknown = 0,
    DataTypeBoolean = 1,
    DataTypeInt8 = 2,
    DataTypeInt16 = 3,
    DataTypeInt32 = 4,
    DataTypeUInt8 = 5,
    DataTypeUInt16 = 6,
    DataTypeUInt32 = 7,
    DataTypeFloat = 8,
    DataTypeString = 9,
    DataTypeStruct = 10,
    DataTypeUnicodeString = 11,
    DataTypeDomain = 15,
    DataTypeReal64 = 17,
    DataTypeInt64 = 21,
    DataTypeUInt64 = 27,
    DataTypeArray = 100,
    DataTypeOctetString = 110,
};

enum EObjectAccessType : int
{
    AccessRW = 0,
    AccessRWR = 1,
    AccessRWW = 2,
    AccessWO = 3,
    AccessRO = 4,
    AccessConst = 5,
};

// Forms of integer value texts.
enum EObjectNumberFormat : uint32_t
{
    NumberFormatDecimal = 1,
    NumberFormatHexadecimal = 2,
};

class CObjectEntry : public CObjectEntryBase, public CDvxDragDrop
{
public:
    // Subindex 0, data type 0, texts empty, access RO, no PDO mapping, multiplier 0, no value,
    // hexadecimal number format.
    CObjectEntry();
    ~CObjectEntry() override;

    void InitClassName() override;
    // The entry itself when index and subindex are equal, else null.
    CObjectEntry* Find(uint16_t index, uint8_t subIndex) override;
    int GetObjectCount() const override;
    // True when the filter accepts the name and, unless it accepts all, lists the subindex
    // under the index.
    bool PassesFilter() const override;
    std::unique_ptr<CObjectEntryBase> Clone() const override;
    // Everything back to the empty entry, ObjFlags "0"; the filter is kept.
    bool Clear() override;
    bool ClearValue() override;
    bool WriteXml(XML_PARSER* document) const override;
    // The base part, then the entry part; the value and the number format are not stored.
    void Serialize(CArchive& archive) override;

    // The same object: this entry, or the same index and subindex.
    virtual bool IsEqual(const CObjectEntry& other) const;
    // Copies every field and the value.
    virtual bool Assign(const CObjectEntry& other);

    void SetSubIndex(uint8_t subIndex);
    uint8_t GetSubIndex() const;
    // At most two hexadecimal digits after an optional "0x"; on failure subindex 0 and false.
    bool SetSubIndexText(CStdStr text);

    // Keeps the codes of EObjectDataType (looking at the low 16 bits), 0 for any other; true.
    bool SetDataType(int dataType);
    // Reads the data type's name (also the IEC 61131 names, "...STRING..." and "Array...");
    // an unknown name gives 0. Always true.
    bool SetDataTypeText(CStdStr text);
    // Bytes of a value of the data type; 0 for variable sizes and for no type.
    uint32_t GetDataTypeSize() const;
    // The name of the data type as written in the XML form.
    CStdStr GetDataTypeText() const;

    // "RW", "RWR", "RWW", "WO", "RO" or "Const" in any case; any other text gives RO and false.
    bool SetAccessTypeText(CStdStr text);
    // The access as written in the XML form (RWR and RWW are written "RW").
    CStdStr GetAccessTypeText() const;

    bool SetLowLimitText(CStdStr text);
    bool SetHighLimitText(CStdStr text);
    bool SetObjFlagsText(CStdStr text);
    // Stores the text and takes the number format from it; true.
    bool SetDefaultValueText(CStdStr text);
    bool GetDefaultValueText(CStdStr* text) const;
    // Decimal when the text from its first digit on is a decimal number, hexadecimal when it is
    // a hexadecimal one (after an optional "0x"); otherwise decimal and false.
    bool SetNumberFormatFromText(CStdStr text);
    // "TPDO", "RPDO", "default", "optional", "t", "r" and "tr" map the object; "no" does not.
    bool SetPdoMappingText(CStdStr text);
    // ObjFlags as an unsigned decimal number, 0 when it is none.
    uint32_t GetObjFlags() const;
    bool SetMultiplierAndUnit(float multiplier, CStdStr unit);

    // A zero-filled value of the size; false and no value for size 0.
    bool AllocateValue(uint32_t size);
    // A copy of the bytes; false and no value for size 0. The size is not checked against the
    // data type.
    bool SetValue(const void* data, uint32_t size);
    // Copies the value when the size equals its size exactly and the entry is readable.
    bool GetValue(void* buffer, uint32_t size) const;
    // Converts the text by the data type into a new value; a failed conversion leaves a
    // zero-filled value and gives false. A UInt16 conversion shows its error messages. Every text
    // GetValueText gives reads back to the same bytes; a Boolean also takes "TRUE" and "FALSE" in
    // any case, signed integers also a "0x" two's complement and "-0x" with a magnitude.
    bool SetValueText(CStdStr text);
    // The value as text in the forms CiA 306 readers take: a Boolean "0" or "1", signed integers
    // in decimal, unsigned ones by the number format, REAL32 and REAL64 as the shortest decimal text
    // that reads back to the same bits ("nan", "inf", "-inf"), octet strings as hexadecimal digit
    // pairs, a Unicode string (UTF-16LE code units) in UTF-8; structured data and domains
    // "Can't be displayed" (SetValueText takes a domain's digit pairs).
    bool GetValueText(CStdStr* text) const;
    // The value's bytes as pairs of hexadecimal digits, "0A1BFF" (the file form of octet strings
    // and domains); false without a value.
    bool GetHexValueText(CStdStr* text) const;
    // Takes a text of hexadecimal digit pairs, blanks between pairs allowed, as the value's bytes;
    // false and no value for an empty or malformed text.
    bool SetHexValueText(const CStdStr& text);

    // By ObjFlags (bit 0 refuses the download) and access.
    bool IsDownloadAllowed() const;
    // By ObjFlags (bit 1 refuses the upload) and access.
    bool IsUploadAllowed() const;

    // Reads the attributes of the document's current element; missing ones are left unchanged.
    bool ReadXml(XML_PARSER* document);

    uint8_t m_subIndex;
    int m_dataType;
    CStdStr m_lowLimit;
    CStdStr m_highLimit;
    int m_accessType;
    CStdStr m_defaultValue;
    // 1 when the object can be mapped into a PDO.
    int m_pdoMapping;
    // CiA 306 object flags as an unsigned decimal text.
    CStdStr m_objFlags;
    CStdStr m_unit;
    float m_multiplier;
    // The object's value; empty when the entry holds none.
    std::vector<uint8_t> m_value;
    uint32_t m_numberFormat;
};

// The subindex a plain entry sorts by; -1 for any other entry, which stands for its whole index.
int GetSortSubIndex(const CObjectEntryBase& entry);

// The range check of object entries; it has no state.
class CObjectEntryRangeCheck
{
public:
    virtual ~CObjectEntryRangeCheck() = default;
};
