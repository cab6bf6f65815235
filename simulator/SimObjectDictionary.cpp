/*
 * Holds the typed objects of a device and the rules for their values. Two tables describe the data
 * types and access rights, and the lookups by name or type read them. An object keeps its value as
 * little-endian bytes, which its accessors turn into numbers according to the type. The dictionary
 * finds objects by a key of index and sub-index, and its checks return an abort code, or 0 when
 * the access is fine.
 */
#include "simulator/SimObjectDictionary.h"

#include "core/text/StdStr.h"
#include "simulator/SimAbortCodes.h"
#include "simulator/SimBytes.h"

namespace
{
// A size of 0 marks a type of variable length; HasFixedSize and the size check rest on that.
struct CSimTypeEntry
{
    ESimDataType type;
    const char* name;
    uint32_t size;
    bool isSigned;
    bool isInteger;
};

constexpr CSimTypeEntry kTypes[] =
{
    {ESimDataType::Boolean, "Boolean", 1, false, true},
    {ESimDataType::Int8, "Int8", 1, true, true},
    {ESimDataType::Int16, "Int16", 2, true, true},
    {ESimDataType::Int32, "Int32", 4, true, true},
    {ESimDataType::Int64, "Int64", 8, true, true},
    {ESimDataType::UInt8, "UInt8", 1, false, true},
    {ESimDataType::UInt16, "UInt16", 2, false, true},
    {ESimDataType::UInt32, "UInt32", 4, false, true},
    {ESimDataType::UInt64, "UInt64", 8, false, true},
    {ESimDataType::Float, "Float", 4, false, false},
    {ESimDataType::Real64, "Real64", 8, false, false},
    {ESimDataType::String, "String", 0, false, false},
    {ESimDataType::OctetString, "OctetString", 0, false, false},
    {ESimDataType::UnicodeString, "UnicodeString", 0, false, false},
    {ESimDataType::Domain, "Domain", 0, false, false},
};

struct CSimAccessEntry
{
    ESimAccess access;
    const char* name;
};

constexpr CSimAccessEntry kAccesses[] =
{
    {ESimAccess::ReadOnly, "ro"},
    {ESimAccess::WriteOnly, "wo"},
    {ESimAccess::ReadWrite, "rw"},
    {ESimAccess::Const, "const"},
};

const CSimTypeEntry& GetTypeEntry(ESimDataType type)
{
    for (const CSimTypeEntry& entry : kTypes)
    {
        if (entry.type == type)
        {
            return entry;
        }
    }
    return kTypes[0];
}

// Sign-extends a value of that many bytes so that signed values compare as 64-bit integers.
int64_t ToSigned(uint64_t value, uint32_t size)
{
    // A full 8-byte value has its sign in place already. Below that, size must not be 0, as the
    // shift would wrap; the signed types in the table have 1 to 8 bytes.
    if (size >= 8)
    {
        return static_cast<int64_t>(value);
    }
    const uint64_t signBit = 1ULL << (8 * size - 1);
    const uint64_t mask = (signBit << 1) - 1;
    value &= mask;
    // Flipping the sign bit and subtracting it again extends the sign: for one byte 0xFE, 0xFE ^
    // 0x80 is 0x7E, and less 0x80 that is -2; 0x05 becomes 0x85 and then 5 again.
    return static_cast<int64_t>((value ^ signBit) - signBit);
}
} // namespace

uint32_t GetSimDataTypeSize(ESimDataType type)
{
    return GetTypeEntry(type).size;
}

const char* GetSimDataTypeName(ESimDataType type)
{
    return GetTypeEntry(type).name;
}

bool IsSimSignedType(ESimDataType type)
{
    return GetTypeEntry(type).isSigned;
}

bool IsSimIntegerType(ESimDataType type)
{
    return GetTypeEntry(type).isInteger;
}

bool FindSimDataType(const char* name, ESimDataType& type)
{
    // Names match in any letter case, and type stays untouched when none fits.
    for (const CSimTypeEntry& entry : kTypes)
    {
        if (StringCompareNoCase(name, entry.name) == 0)
        {
            type = entry.type;
            return true;
        }
    }
    return false;
}

bool FindSimAccess(const char* name, ESimAccess& access)
{
    for (const CSimAccessEntry& entry : kAccesses)
    {
        if (StringCompareNoCase(name, entry.name) == 0)
        {
            access = entry.access;
            return true;
        }
    }
    return false;
}

// ---- CSimObject ----

bool CSimObject::IsReadable() const
{
    return m_access != ESimAccess::WriteOnly;
}

bool CSimObject::IsWritable() const
{
    return m_access == ESimAccess::ReadWrite || m_access == ESimAccess::WriteOnly;
}

bool CSimObject::HasFixedSize() const
{
    return GetSimDataTypeSize(m_type) != 0;
}

uint64_t CSimObject::GetUnsigned() const
{
    return GetSimLittleEndian(m_value);
}

int64_t CSimObject::GetSigned() const
{
    const uint64_t value = GetUnsigned();
    // The type decides how the bytes read: FF FF is -1 in an Int16 but 65535 in a UInt16.
    return IsSimSignedType(m_type) ? ToSigned(value, GetSimDataTypeSize(m_type)) : static_cast<int64_t>(value);
}

void CSimObject::SetUnsigned(uint64_t value)
{
    // The old bytes go first, so the value ends up at the type's width whatever its length was:
    // 0x1234 in a UInt32 is stored as 34 12 00 00.
    m_value.clear();
    AppendSimLittleEndian(m_value, value, GetSimDataTypeSize(m_type));
}

// ---- CSimObjectDictionary ----

uint32_t CSimObjectDictionary::GetKey(uint16_t index, uint8_t subIndex)
{
    // The sub-index fills the low 8 bits, so the objects of one index are neighbours in key order:
    // 0x6040 sub 2 is 0x604002.
    return (static_cast<uint32_t>(index) << 8) | subIndex;
}

bool CSimObjectDictionary::Add(const CSimObject& object)
{
    // An object whose address is taken is not stored; the first one stays and the result is false.
    return m_objects.emplace(GetKey(object.m_index, object.m_subIndex), object).second;
}

CSimObject* CSimObjectDictionary::Get(uint16_t index, uint8_t subIndex)
{
    const auto found = m_objects.find(GetKey(index, subIndex));
    return found == m_objects.end() ? nullptr : &found->second;
}

const CSimObject* CSimObjectDictionary::Get(uint16_t index, uint8_t subIndex) const
{
    const auto found = m_objects.find(GetKey(index, subIndex));
    return found == m_objects.end() ? nullptr : &found->second;
}

uint32_t CSimObjectDictionary::GetMissingCode(uint16_t index, uint8_t subIndex) const
{
    if (Get(index, subIndex) != nullptr)
    {
        return 0;
    }
    // The first key at or after sub 0 belongs to this index if the index has any object at all.
    // With just 0x2000 sub 1 present, asking for sub 0 gives the missing sub-index code, asking
    // for 0x2001 the missing object code.
    const auto first = m_objects.lower_bound(GetKey(index, 0));
    const bool indexExists = first != m_objects.end() && first->second.m_index == index;
    return indexExists ? kSimAbortNoSubIndex : kSimAbortNoObject;
}

uint8_t CSimObjectDictionary::GetArrayLength(uint16_t index) const
{
    uint8_t length = 0;
    // Counts from sub 1 up to the first gap, so subs 1, 2 and 4 give 2. The limit of 255 keeps
    // length + 1 from wrapping to sub 0.
    while (length < 255 && Get(index, static_cast<uint8_t>(length + 1)) != nullptr)
    {
        ++length;
    }
    return length;
}

uint32_t CSimObjectDictionary::CheckSize(const CSimObject& object, uint32_t size)
{
    // A fixed-size object takes exactly its maximum size, while one of variable length takes
    // anything up to it, even nothing.
    if (object.HasFixedSize())
    {
        if (size > object.m_maxSize)
        {
            return kSimAbortLengthTooHigh;
        }
        return size < object.m_maxSize ? kSimAbortLengthTooLow : 0;
    }
    return size > object.m_maxSize ? kSimAbortLengthTooHigh : 0;
}

uint32_t CSimObjectDictionary::CheckRange(const CSimObject& object, const std::vector<uint8_t>& value)
{
    if (!object.m_hasRange)
    {
        return 0;
    }
    const uint64_t raw = GetSimLittleEndian(value);
    const uint32_t size = GetSimDataTypeSize(object.m_type);
    if (IsSimSignedType(object.m_type))
    {
        // The limits are kept as unsigned 64-bit numbers, so both sides must be made signed:
        // compared as unsigned, -1 would lie above every positive limit. Both limits themselves
        // are allowed values.
        const int64_t number = ToSigned(raw, size);
        if (number < static_cast<int64_t>(object.m_low))
        {
            return kSimAbortValueTooLow;
        }
        return number > static_cast<int64_t>(object.m_high) ? kSimAbortValueTooHigh : 0;
    }
    if (raw < object.m_low)
    {
        return kSimAbortValueTooLow;
    }
    return raw > object.m_high ? kSimAbortValueTooHigh : 0;
}
