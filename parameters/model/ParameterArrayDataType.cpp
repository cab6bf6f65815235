/*
 * Models an array as one element type repeated over an inclusive index range, with its size being
 * the element's size times the element count. SetArray refuses a reversed range, but limits loaded
 * from an archive are not compared, so GetElementCount checks the count itself. An array without
 * an element type, or one too large for a value, reports size 0.
 */
#include "parameters/model/ParameterArrayDataType.h"

#include "core/archive/Archive.h"

CParameterArrayDataType::CParameterArrayDataType()
{
    CParameterArrayDataType::SetClassName();
    m_typeCode = ParameterTypeCode::kArray;
}

void CParameterArrayDataType::SetClassName()
{
    static const CStdStr name("CParameterArrayDataType");
    // The base keeps a pointer to the name, so the string is static and shared by all arrays.
    m_className = &name;
}

int CParameterArrayDataType::SetArray(const CStdStr& uniqueID, int32_t lowerLimit, int32_t upperLimit,
                                      const CParameterDataType* elementType, const CStdStr& dataTypeIDRef)
{
    if (upperLimit < lowerLimit)
    {
        return 0;
    }
    m_uniqueID = uniqueID;
    m_lowerLimit = lowerLimit;
    m_upperLimit = upperLimit;
    m_elementType.reset();
    // An element type whose code is unset is stored as no element type, which makes both sizes 0.
    if (elementType != nullptr && elementType->GetTypeCode() != ParameterTypeCode::kUnset)
    {
        m_elementType.reset(elementType->Clone());
    }
    m_dataTypeIDRef = dataTypeIDRef;
    return 1;
}

void CParameterArrayDataType::Clear()
{
    m_uniqueID.clear();
    m_dataTypeIDRef.clear();
    m_lowerLimit = 0;
    m_upperLimit = 0;
    m_elementType.reset();
}

void CParameterArrayDataType::CopyFrom(const CParameterArrayDataType& other)
{
    if (&other == this)
    {
        return;
    }
    Clear();
    m_typeCode = other.m_typeCode;
    m_uniqueID = other.m_uniqueID;
    m_lowerLimit = other.m_lowerLimit;
    m_upperLimit = other.m_upperLimit;
    if (other.m_elementType)
    {
        m_elementType.reset(other.m_elementType->Clone());
    }
    m_dataTypeIDRef = other.m_dataTypeIDRef;
}

CParameterDataType* CParameterArrayDataType::Clone() const
{
    auto* clone = new CParameterArrayDataType();
    clone->CopyFrom(*this);
    return clone;
}

uint32_t CParameterArrayDataType::GetElementCount() const
{
    // Both limits count: -2..3 gives 6. The sum is done in 64 bits because the full int32_t range
    // has 4294967296 elements, which would overflow 32 bits. The cap is the number of bits in the
    // largest value.
    const int64_t count = static_cast<int64_t>(m_upperLimit) - m_lowerLimit + 1;
    return count > 0 && count <= kMaxValueBytes * 8 ? static_cast<uint32_t>(count) : 0;
}

uint32_t CParameterArrayDataType::Multiply(uint32_t elementSize, int unit) const
{
    // An array larger than a value may hold has no size.
    const uint64_t size = static_cast<uint64_t>(elementSize) * GetElementCount();
    const uint64_t limit = unit == SizeUnit::kBits ? uint64_t{kMaxValueBytes} * 8 : kMaxValueBytes;
    return size <= limit ? static_cast<uint32_t>(size) : 0;
}

uint32_t CParameterArrayDataType::GetSize(int unit) const
{
    return m_elementType ? Multiply(m_elementType->GetSize(unit), unit) : 0;
}

uint32_t CParameterArrayDataType::GetStorageSize(int unit) const
{
    return m_elementType ? Multiply(m_elementType->GetStorageSize(unit), unit) : 0;
}

void CParameterArrayDataType::Serialize(CArchive& archive)
{
    if (archive.IsStoring())
    {
        CParameterDataType::Serialize(archive);
        archive << m_uniqueID << m_lowerLimit << m_upperLimit;
        SerializeOptionalDataType(archive, m_elementType);
        archive << m_dataTypeIDRef;
        return;
    }
    // Loading starts from an empty array so that no old element type survives.
    Clear();
    try
    {
        CParameterDataType::Serialize(archive);
        archive >> m_uniqueID >> m_lowerLimit >> m_upperLimit;
        SerializeOptionalDataType(archive, m_elementType);
        archive >> m_dataTypeIDRef;
        if (m_typeCode != ParameterTypeCode::kArray)
        {
            throw CArchiveException(CArchiveException::badSchema, "array type code");
        }
    }
    catch (...)
    {
        // A failed load leaves an empty array. Clear does not touch the type code, which the base
        // part may already have overwritten, so it is restored separately before the exception
        // goes on.
        Clear();
        m_typeCode = ParameterTypeCode::kArray;
        throw;
    }
}
