// The object dictionary of a simulated device: objects addressed by index and subindex, each with
// its data type, access, value and the value its configuration gave, checked against the rules
// that CiA 301 answers with SDO abort codes.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

enum class ESimDataType
{
    Boolean,
    Int8,
    Int16,
    Int32,
    Int64,
    UInt8,
    UInt16,
    UInt32,
    UInt64,
    Float,
    Real64,
    String,
    OctetString,
    UnicodeString,
    Domain
};

enum class ESimAccess
{
    ReadOnly,
    WriteOnly,
    ReadWrite,
    Const
};

// The size in bytes of a fixed-size type; 0 for the strings and Domain, whose values vary in length.
uint32_t GetSimDataTypeSize(ESimDataType type);
bool IsSimSignedType(ESimDataType type);
// The name the configuration files write for the type.
const char* GetSimDataTypeName(ESimDataType type);
// The types whose values are whole numbers (Boolean included), so that they can have a range.
bool IsSimIntegerType(ESimDataType type);
// Names as the configuration files write them ("UInt16", "ro", ...), matched without case.
bool FindSimDataType(const char* name, ESimDataType& type);
bool FindSimAccess(const char* name, ESimAccess& access);

struct CSimObject
{
    uint16_t m_index = 0;
    uint8_t m_subIndex = 0;
    ESimDataType m_type = ESimDataType::UInt8;
    ESimAccess m_access = ESimAccess::ReadWrite;
    std::vector<uint8_t> m_value;
    // The value from the configuration file, which a reset brings back unless a store kept another.
    std::vector<uint8_t> m_defaultValue;
    // The largest value in bytes: the type's size, or the limit of a string or Domain.
    uint32_t m_maxSize = 0;
    // Integer types only: the allowed values, as 64-bit patterns compared signed or unsigned by type.
    bool m_hasRange = false;
    uint64_t m_low = 0;
    uint64_t m_high = 0;

    bool IsReadable() const;
    bool IsWritable() const;
    bool HasFixedSize() const;
    // The little-endian value of a fixed-size integer object.
    uint64_t GetUnsigned() const;
    // The same, sign-extended when the type is signed.
    int64_t GetSigned() const;
    void SetUnsigned(uint64_t value);
};

class CSimObjectDictionary
{
public:
    // False when the index and subindex are taken already.
    bool Add(const CSimObject& object);
    // Null when there is no such object.
    CSimObject* Get(uint16_t index, uint8_t subIndex);
    const CSimObject* Get(uint16_t index, uint8_t subIndex) const;
    // 0 when the object exists, else the abort code for a missing index or a missing subindex.
    uint32_t GetMissingCode(uint16_t index, uint8_t subIndex) const;
    // The highest n for which subindexes 1 to n all exist (the entries of an array such as 0x1003).
    uint8_t GetArrayLength(uint16_t index) const;

    // 0 when a value of that size fits the object, else the abort code for its length.
    static uint32_t CheckSize(const CSimObject& object, uint32_t size);
    // 0 when the value lies within the object's range (objects without a range take any value).
    static uint32_t CheckRange(const CSimObject& object, const std::vector<uint8_t>& value);

    std::map<uint32_t, CSimObject>& GetObjects() { return m_objects; }

private:
    static uint32_t GetKey(uint16_t index, uint8_t subIndex);

    // Keyed by index << 8 | subindex, so that the subindexes of an index are neighbours.
    std::map<uint32_t, CSimObject> m_objects;
};
