/*
 * Holds one typed value as raw bytes and moves it between callers, archives, texts and XML
 * elements. Init fixes the type and element count and from them the zeroed value buffer; the
 * OtherSize methods handle the reads and writes that the inline fast paths in the header pass on.
 * The text methods build on the type table and the element formatter, and both WriteInfo methods
 * share WriteCommonInfo, which puts those texts into attributes.
 */
#include "core/command/ParameterBase.h"

#include "core/archive/Archive.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace
{
struct STypeInfo
{
    int type;
    const char* name;
};

// FindType indexes this table directly, so the rows from Unknown to Void must stay in the order of
// their codes; rows after them may hold any code, as the scan finds them.
const STypeInfo kTypes[] = {
    {ParameterType::Unknown, "Unknown"}, {ParameterType::Bool, "Bool"},     {ParameterType::Int8, "Int8"},
    {ParameterType::Int16, "Int16"},     {ParameterType::Int32, "Int32"},   {ParameterType::UInt8, "UInt8"},
    {ParameterType::UInt16, "UInt16"},   {ParameterType::UInt32, "UInt32"}, {ParameterType::Float, "Float"},
    {ParameterType::String, ""},         {ParameterType::Void, "Void"},     {ParameterType::Int64, "Int64"},
    {ParameterType::UInt64, "UInt64"},
};

// Code 10 is found directly at position 10. Code 21 lies beyond the 13 rows, so the scan finds it
// at position 11. Code 11 hits the row of code 21, fails the type check, and ends as null after
// the scan.
const STypeInfo* FindType(int type)
{
    // The codes up to Void stand at their own position in the table.
    if (type >= 0 && static_cast<size_t>(type) < std::size(kTypes) && kTypes[type].type == type)
    {
        return &kTypes[type];
    }
    for (const auto& info : kTypes)
    {
        if (info.type == type)
        {
            return &info;
        }
    }
    return nullptr;
}

bool IsVariableLength(int type)
{
    return type == ParameterType::String || type == ParameterType::Void;
}

// The first byte is the lowest: 0x34, 0x12 gives 0x1234. The size must not exceed 8, since a shift
// by 64 bits or more is undefined; the element sizes of GetTypeSize keep to that.
uint64_t ReadLittleEndian(const uint8_t* bytes, uint32_t size)
{
    uint64_t value = 0;
    for (uint32_t i = 0; i < size; ++i)
    {
        value |= static_cast<uint64_t>(bytes[i]) << (8 * i);
    }
    return value;
}

// Numbers appear as their bit pattern, padded to the width of the type and without a sign: an Int8
// of -1 reads 0xFF, and a Float of 1.0 reads 0x3F800000.
CStdStr ElementText(int type, const uint8_t* bytes, uint32_t size)
{
    const uint64_t value = ReadLittleEndian(bytes, size);
    CStdStr text;
    switch (type)
    {
    case ParameterType::Bool:
        text = value != 0 ? "True" : "False";
        break;
    case ParameterType::Int8:
    case ParameterType::UInt8:
        text.Format("0x%.2X", static_cast<unsigned int>(value));
        break;
    case ParameterType::Int16:
    case ParameterType::UInt16:
        text.Format("0x%.4X", static_cast<unsigned int>(value));
        break;
    case ParameterType::Int32:
    case ParameterType::UInt32:
    case ParameterType::Float:
        text.Format("0x%.8X", static_cast<unsigned int>(value));
        break;
    case ParameterType::Int64:
    case ParameterType::UInt64:
        text.Format("0x%.16I64X", static_cast<unsigned long long>(value));
        break;
    default:
        break;
    }
    return text;
}

const char* FlagText(int flag)
{
    return flag != 0 ? "True" : "False";
}
}

// Both directions must keep the same field order and the same 32-bit widths, because the fields
// are written without tags.
void CParameterBase::Serialize(CArchive& archive)
{
    if (archive.IsStoring())
    {
        archive << CStdStr(GetName());
        archive << static_cast<int32_t>(m_index) << static_cast<int32_t>(m_editable)
                << static_cast<int32_t>(m_visible) << static_cast<int32_t>(m_type) << m_elementCount;
        archive << GetValueLength();
        for (uint32_t i = 0; i < m_value.Size(); ++i)
        {
            archive << m_value.Data()[i];
        }
        return;
    }
    // Reset also drops the catalogue name. If that pointer stayed set, GetName would go on
    // returning it instead of the name loaded below.
    Reset();
    int32_t index = 0;
    int32_t editable = 0;
    int32_t visible = 0;
    int32_t type = 0;
    uint32_t length = 0;
    archive >> m_name >> index >> editable >> visible >> type >> m_elementCount >> length;
    m_index = index;
    m_editable = editable;
    m_visible = visible;
    m_type = type;
    // The claimed length is checked against the archive before anything is allocated for it.
    archive.EnsureRemaining(length);
    m_value.AssignZeros(length);
    if (length > 0)
    {
        archive.Read(m_value.Data(), length);
    }
}

void CParameterBase::Assign(const CParameterBase& source)
{
    if (&source == this)
    {
        return;
    }
    m_staticName = source.m_staticName;
    // Just one of the two names is in force, and GetName prefers the static one. The pointer can
    // be shared between copies because it refers to static storage, so the text is copied only
    // when the source owns its name.
    if (m_staticName == nullptr)
    {
        m_name = source.m_name;
    }
    else
    {
        m_name.clear();
    }
    m_index = source.m_index;
    m_editable = source.m_editable;
    m_visible = source.m_visible;
    m_type = source.m_type;
    m_elementCount = source.m_elementCount;
    m_confidential = source.m_confidential;
    m_value.Assign(source.m_value.Data(), source.m_value.Size());
}

void CParameterBase::Reset()
{
    m_staticName = nullptr;
    m_name.clear();
    m_index = 0;
    m_editable = 1;
    m_visible = 1;
    m_type = 0;
    m_elementCount = 1;
    m_confidential = 0;
    m_value.Clear();
}

void CParameterBase::Init(int index, const CStdStr& name, int type, uint32_t elementCount, int visible, int editable)
{
    m_index = index;
    m_staticName = nullptr;
    m_name = name;
    m_type = type;
    m_elementCount = elementCount;
    m_visible = visible;
    m_editable = editable;
    m_confidential = 0;
    // This comes last because the size is computed from the type and element count set above:
    // UInt16 with 3 elements gives 6 zero bytes, String gives none. Any earlier value is lost.
    AllocValue();
}

void CParameterBase::Init(const SParameterDefinition& definition, int editable)
{
    m_index = definition.index;
    m_staticName = definition.name;
    m_name.clear();
    m_type = definition.type;
    m_elementCount = definition.elementCount;
    m_visible = definition.visible;
    m_editable = editable;
    m_confidential = definition.confidential;
    AllocValue();
}

// SetValue lands here when the size differs from the present value, or when the data is null or
// the size is 0. For a variable-length type, null data empties the value.
bool CParameterBase::SetValueOfOtherSize(const void* data, uint32_t size)
{
    const auto* bytes = static_cast<const uint8_t*>(data);
    if (IsVariableLength(m_type))
    {
        m_value.Assign(bytes, bytes != nullptr ? size : 0);
        return true;
    }
    if (bytes == nullptr || size == 0)
    {
        return false;
    }
    const uint32_t length = GetValueLength();
    if (length != 0)
    {
        // A false result does not mean an untouched value. Writing 2 bytes to an Int32 replaces
        // its first 2 bytes, keeps the other 2 and returns false; writing 8 bytes stores the first
        // 4 and also returns false. memmove allows the data to overlap the value itself.
        std::memmove(m_value.Data(), bytes, std::min(size, length));
    }
    return size == length;
}

bool CParameterBase::SwapValue(std::vector<uint8_t>& bytes)
{
    // A swap could change the length, which for fixed-size types has to stay the one that
    // AllocValue set.
    if (!IsVariableLength(m_type))
    {
        return false;
    }
    m_value.SwapWith(bytes);
    return true;
}

// Reading 2 bytes of an Int32 copies its first 2 bytes and returns true. Reading an Int16 into 4
// bytes copies 2, zeroes 2 and returns false; the padding is zero even for a negative number, so
// the sign is not extended.
bool CParameterBase::GetValueOfOtherSize(void* buffer, uint32_t size) const
{
    if (buffer == nullptr || size == 0)
    {
        return false;
    }
    auto* bytes = static_cast<uint8_t*>(buffer);
    const uint32_t length = GetValueLength();
    const uint32_t count = std::min(size, length);
    if (count != 0)
    {
        std::memmove(bytes, m_value.Data(), count);
    }
    // The tail is cleared so that the caller never sees stale buffer contents, even when it
    // ignores the result.
    if (count < size)
    {
        std::memset(bytes + count, 0, size - count);
    }
    return size <= length;
}

CStdStr CParameterBase::GetIndexText() const
{
    CStdStr text;
    text.Format("%i", m_index);
    return text;
}

CStdStr CParameterBase::GetTypeText() const
{
    const STypeInfo* info = FindType(m_type);
    if (info == nullptr)
    {
        return CStdStr();
    }
    CStdStr text = info->name;
    // The count is shown only for fixed-size types with more than one element, such as "UInt8[4]".
    if (GetTypeSize(m_type) != 0 && m_elementCount > 1)
    {
        CStdStr count;
        count.Format("[%i]", static_cast<int>(m_elementCount));
        text += count;
    }
    return text;
}

CStdStr CParameterBase::GetValueText() const
{
    CStdStr text;
    if (m_value.IsEmpty())
    {
        return text;
    }
    const uint8_t* value = m_value.Data();
    const uint32_t valueLength = m_value.Size();
    if (m_type == ParameterType::Void)
    {
        for (uint32_t i = 0; i < valueLength; ++i)
        {
            const uint8_t byte = value[i];
            CStdStr byteText;
            byteText.Format("0x%.2X ", static_cast<unsigned int>(byte));
            text += byteText;
        }
    }
    else
    {
        // One text per element, each element at the next multiple of the element size, as far
        // as the value holds it.
        const uint32_t size = GetTypeSize(m_type);
        // The 64-bit counter keeps i * size from wrapping for large element counts. Two UInt16
        // elements in the bytes 01 00 02 00 give "0x0001 0x0002"; were just 3 bytes held, the
        // second element would need offset 2 + 2 > 3 and the loop would stop after the first.
        for (uint64_t i = 0; i < m_elementCount; ++i)
        {
            const uint64_t offset = i * size;
            if (offset + size > valueLength)
            {
                break;
            }
            text += ElementText(m_type, value + offset, size);
            text += ' ';
        }
    }
    // Each piece was appended with a separator behind it, so the last one is removed here.
    while (!text.empty() && text.back() == ' ')
    {
        text.pop_back();
    }
    return text;
}

CStdStr CParameterBase::GetShownValueText() const
{
    return m_confidential != 0 ? CStdStr("****") : GetValueText();
}

CStdStr CParameterBase::GetEditableText() const
{
    return FlagText(m_editable);
}

CStdStr CParameterBase::GetVisibleText() const
{
    return FlagText(m_visible);
}

CXXMLFile::CElement* CParameterBase::WriteCommonInfo(CXXMLFile* file, CXXMLFile::CElement* parent,
                                                     const char* elementName) const
{
    if (file == nullptr || parent == nullptr)
    {
        return nullptr;
    }
    CXXMLFile::CElement* element = CXXMLFile::CElement::AddChildElement(parent);
    if (element == nullptr)
    {
        return nullptr;
    }
    element->SetName(elementName);
    element->SetAttribute("Id", GetIndexText());
    element->SetAttribute("Name", CStdStr(GetName()));
    element->SetAttribute("Type", GetTypeText());
    // The shown text is used, not GetValueText, so that a confidential value reaches the document
    // only as its mask.
    element->SetAttribute("Value", GetShownValueText());
    return element;
}

// Editable and Visible are written only when they are off, so a reader has to take a missing
// attribute as "True".
bool CParameter::WriteInfo(CXXMLFile* file, CXXMLFile::CElement* parent) const
{
    CXXMLFile::CElement* element = WriteCommonInfo(file, parent, "Parameter");
    if (element == nullptr)
    {
        return false;
    }
    if (GetEditable() == 0)
    {
        element->SetAttribute("Editable", GetEditableText());
    }
    if (GetVisible() == 0)
    {
        element->SetAttribute("Visible", GetVisibleText());
    }
    return true;
}

void CReturnParameter::AssignReturnParameter(const CReturnParameter& source)
{
    Assign(source);
}

// No Editable attribute is written here, since the definitions of return parameters always set
// that flag to 0.
bool CReturnParameter::WriteInfo(CXXMLFile* file, CXXMLFile::CElement* parent) const
{
    CXXMLFile::CElement* element = WriteCommonInfo(file, parent, "ReturnParameter");
    if (element == nullptr)
    {
        return false;
    }
    if (GetVisible() == 0)
    {
        element->SetAttribute("Visible", GetVisibleText());
    }
    return true;
}
