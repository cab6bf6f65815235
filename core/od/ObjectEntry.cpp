/*
 * Holds one object: its descriptive attributes, many of them kept as the texts they were given,
 * and its value as raw bytes in m_value. ReadXml feeds the attributes to the setters, and tables
 * translate data and access types between codes and names. The data type decides how SetValueText
 * turns a text into bytes and how GetValueText turns them back, so it must be set before a value
 * text; a later change of type leaves the bytes as they are. The notation of the default value
 * also sets the format in which unsigned values are shown.
 */
#include "core/od/ObjectEntry.h"

#include "core/archive/Archive.h"
#include "core/od/ObjectFilter.h"
#include "core/text/DvxDataConversion.h"
#include "core/text/Utf8.h"
#include "core/xml/XmlParser.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <string>

namespace
{
struct SDataType
{
    int code;
    // The name in the XML form.
    const char* writtenName;
    // Bytes of a value; 0 for variable sizes.
    uint32_t size;
};

// Being listed here is what makes a code valid: SetDataType turns other codes into
// DataTypeUnknown. The size is what GetValueText demands of a stored value of fixed size, so a
// wrong size here makes good values unreadable.
const SDataType kDataTypes[] = {
    {DataTypeUnknown, "Unknown", 0}, {DataTypeBoolean, "Boolean", 1}, {DataTypeInt8, "Int8", 1},
    {DataTypeInt16, "Int16", 2},     {DataTypeInt32, "Int32", 4},     {DataTypeUInt8, "UInt8", 1},
    {DataTypeUInt16, "UInt16", 2},   {DataTypeUInt32, "UInt32", 4},   {DataTypeFloat, "Float", 4},
    {DataTypeString, "String", 0},   {DataTypeStruct, "Struct", 0},   {DataTypeDomain, "Domain", 0},
    {DataTypeInt64, "Int64", 8},     {DataTypeUInt64, "UInt64", 8},   {DataTypeReal64, "Real64", 8},
    {DataTypeUnicodeString, "UnicodeString", 0}, {DataTypeOctetString, "OctetString", 0},
    {DataTypeArray, "", 0},
};

const SDataType* FindDataType(int code)
{
    for (const SDataType& dataType : kDataTypes)
    {
        if (dataType.code == code)
        {
            return &dataType;
        }
    }
    return nullptr;
}

struct SDataTypeName
{
    const char* name;
    int code;
};

// Names that must match exactly: the own names, then the IEC 61131 names.
const SDataTypeName kExactDataTypeNames[] = {
    {"Unknown", DataTypeUnknown}, {"Boolean", DataTypeBoolean}, {"BOOL", DataTypeBoolean},
    {"Int8", DataTypeInt8},       {"Int16", DataTypeInt16},     {"Int32", DataTypeInt32},
    {"Int64", DataTypeInt64},     {"BYTE", DataTypeUInt8},      {"UInt8", DataTypeUInt8},
    {"UInt16", DataTypeUInt16},   {"UInt32", DataTypeUInt32},   {"UInt64", DataTypeUInt64},
    {"Float", DataTypeFloat},     {"String", DataTypeString},   {"SINT", DataTypeInt8},
    {"INT", DataTypeInt16},       {"DINT", DataTypeInt32},      {"LINT", DataTypeInt64},
    {"USINT", DataTypeUInt8},     {"UINT", DataTypeUInt16},     {"UDINT", DataTypeUInt32},
    {"ULINT", DataTypeUInt64},     {"Real64", DataTypeReal64},   {"LREAL", DataTypeReal64},
    {"REAL", DataTypeFloat},      {"UnicodeString", DataTypeUnicodeString}, {"OctetString", DataTypeOctetString},
};

// Names that match in any case.
const SDataTypeName kAnyCaseDataTypeNames[] = {
    {"Domain", DataTypeDomain},
    {"Struct", DataTypeStruct},
};

struct SAccessType
{
    int kind;
    // Read in any case.
    const char* name;
    // Three kinds share the written name "RW", so an entry read as "RWR" or "RWW" comes back as
    // "RW" after a trip through XML. The archive stores the kind itself and keeps them apart.
    const char* writtenName;
    bool downloadable;
};

const SAccessType kAccessTypes[] = {
    {AccessRW, "RW", "RW", true},       {AccessRWR, "RWR", "RW", true}, {AccessRWW, "RWW", "RW", true},
    {AccessWO, "WO", "WO", false},      {AccessRO, "RO", "RO", false},  {AccessConst, "Const", "Const", false},
};

const SAccessType* FindAccessType(int kind)
{
    for (const SAccessType& accessType : kAccessTypes)
    {
        if (accessType.kind == kind)
        {
            return &accessType;
        }
    }
    return nullptr;
}

// ObjFlags bits (CiA 306).
constexpr uint32_t kRefuseDownloadFlag = 0x1;
constexpr uint32_t kRefuseUploadFlag = 0x2;

// 18446744073709551615, the largest unsigned 64-bit number, has 20 digits. Only the count is
// tested, so twenty nines pass as well.
constexpr size_t kMaxDecimalDigits = 20;
// Sixteen hexadecimal digits fill 64 bits.
constexpr size_t kMaxHexadecimalDigits = 16;

bool IsDecimalDigit(char character)
{
    return character >= '0' && character <= '9';
}

bool IsHexadecimalDigit(char character)
{
    return IsDecimalDigit(character) || (character >= 'A' && character <= 'F') || (character >= 'a' && character <= 'f');
}

// Digits only, at most 20 of them after leading zeros; the empty text counts.
bool IsUnsignedDecimalNumber(const CStdStr& text)
{
    if (!std::all_of(text.begin(), text.end(), IsDecimalDigit))
    {
        return false;
    }
    // Leading zeros do not count towards the limit. A text of zeros only, such as "000", has no
    // significant digit and is accepted through npos.
    const size_t firstSignificant = text.find_first_not_of('0');
    return firstSignificant == CStdStr::npos || text.size() - firstSignificant <= kMaxDecimalDigits;
}

// Converts into a zero-filled value of the number's size; after a failed conversion the value
// stays zero-filled.
template <typename T, typename Convert>
bool ConvertIntoValue(std::vector<uint8_t>& value, Convert convert)
{
    value.assign(sizeof(T), 0);
    T number{};
    if (!convert(&number))
    {
        return false;
    }
    // The bytes are in the order of the host, which is also how ReadValue takes them out again.
    std::memcpy(value.data(), &number, sizeof(T));
    return true;
}

// The value must hold at least sizeof(T) bytes; GetValueText compares the size before it gets
// here. Copying instead of casting the pointer avoids any demand on the alignment of the bytes.
template <typename T>
T ReadValue(const std::vector<uint8_t>& value)
{
    T number{};
    std::memcpy(&number, value.data(), sizeof(T));
    return number;
}

// The UTF-8 text as UTF-16LE code units; false for a text that is not well-formed UTF-8.
bool Utf8ToUtf16LittleEndian(const CStdStr& text, std::vector<uint8_t>* bytes)
{
    bytes->clear();
    const auto append = [bytes](uint32_t unit) {
        bytes->push_back(static_cast<uint8_t>(unit & 0xFF));
        bytes->push_back(static_cast<uint8_t>(unit >> 8));
    };
    for (size_t position = 0; position < text.size();)
    {
        uint32_t codePoint = 0;
        const size_t length = DecodeUtf8(text, position, &codePoint);
        if (length == 0)
        {
            return false;
        }
        // Code points from 0x10000 on need two units. For U+1F600 the difference 0xF600 shifted by
        // 10 gives 0x3D and the unit 0xD83D; the low ten bits, 0x200, give 0xDE00. The bytes are
        // then 3D D8 00 DE.
        if (codePoint >= 0x10000)
        {
            append(0xD800 | (codePoint - 0x10000) >> 10);
            append(0xDC00 | (codePoint & 0x3FF));
        }
        else
        {
            append(codePoint);
        }
        position += length;
    }
    return true;
}

// UTF-16LE code units as UTF-8; false for an odd byte count or a surrogate without its partner,
// which no UTF-8 text gives back.
bool Utf16LittleEndianToUtf8(const std::vector<uint8_t>& bytes, CStdStr* text)
{
    if (bytes.size() % 2 != 0)
    {
        return false;
    }
    // Collected apart, so that the caller's text keeps its content when a later unit turns out to
    // be wrong.
    std::string result;
    const auto unitAt = [&bytes](size_t position) {
        return static_cast<uint32_t>(bytes[position]) | static_cast<uint32_t>(bytes[position + 1]) << 8;
    };
    for (size_t position = 0; position < bytes.size(); position += 2)
    {
        uint32_t codePoint = unitAt(position);
        // A low surrogate that follows its high one is consumed together with it below, so one met
        // here stands alone.
        if (codePoint >= 0xDC00 && codePoint <= 0xDFFF)
        {
            return false;
        }
        if (codePoint >= 0xD800 && codePoint <= 0xDBFF)
        {
            // Both bytes of the second unit must exist. When the data ends first, 0 stands in for
            // the unit and fails the range test on the next line.
            const uint32_t low = position + 3 < bytes.size() ? unitAt(position + 2) : 0;
            if (low < 0xDC00 || low > 0xDFFF)
            {
                return false;
            }
            // The reverse of the split above: 0xD83D and 0xDE00 give 0x10000 + 0xF400 + 0x200,
            // which is 0x1F600.
            codePoint = 0x10000 + ((codePoint - 0xD800) << 10) + (low - 0xDC00);
            // Steps over the second unit of the pair; the loop itself steps over the first.
            position += 2;
        }
        AppendUtf8(codePoint, &result);
    }
    *text = result;
    return true;
}
} // namespace

CObjectEntry::CObjectEntry()
    : m_subIndex(0),
      m_dataType(DataTypeUnknown),
      m_accessType(AccessRO),
      m_pdoMapping(0),
      m_multiplier(0.0f),
      m_numberFormat(NumberFormatHexadecimal)
{
    InitClassName();
}

CObjectEntry::~CObjectEntry() = default;

void CObjectEntry::InitClassName()
{
    m_classTag = "CObjectEntry";
}

CObjectEntry* CObjectEntry::Find(uint16_t index, uint8_t subIndex)
{
    return index == m_index && subIndex == m_subIndex ? this : nullptr;
}

int CObjectEntry::GetObjectCount() const
{
    return 1;
}

// An entry without a filter does not pass. The name test comes first and holds even when the
// filter accepts all; only then does the list of subindexes for this index decide, and an index
// missing from the map refuses.
bool CObjectEntry::PassesFilter() const
{
    if (m_filter == nullptr || !m_filter->IsNameAccepted(m_parameterName))
    {
        return false;
    }
    if (m_filter->m_acceptAll != 0)
    {
        return true;
    }
    const auto found = m_filter->m_subIndexesByIndex.find(m_index);
    return found != m_filter->m_subIndexesByIndex.end() &&
           std::find(found->second.begin(), found->second.end(), m_subIndex) != found->second.end();
}

std::unique_ptr<CObjectEntryBase> CObjectEntry::Clone() const
{
    auto copy = std::make_unique<CObjectEntry>();
    copy->Assign(*this);
    return copy;
}

bool CObjectEntry::Clear()
{
    CObjectEntryBase::Clear();
    m_subIndex = 0;
    m_lowLimit.clear();
    m_highLimit.clear();
    m_defaultValue.clear();
    m_unit.clear();
    // The text "0" sets no flag but is not empty, so WriteXml still writes the attribute.
    m_objFlags = "0";
    m_accessType = AccessRO;
    m_dataType = DataTypeUnknown;
    m_numberFormat = NumberFormatHexadecimal;
    m_pdoMapping = 0;
    m_multiplier = 0.0f;
    return ClearValue();
}

bool CObjectEntry::ClearValue()
{
    // Assigning a new vector also gives back the memory, which clear() would keep.
    m_value = std::vector<uint8_t>();
    return true;
}

// Adds the entry as a child element of the document's current position and closes it again. Empty
// limits, default value and flags are left out, while the other attributes are written in any
// case. The value bytes are not part of the XML form.
bool CObjectEntry::WriteXml(XML_PARSER* document) const
{
    if (document == nullptr)
    {
        return false;
    }
    document->AddChildElement("ObjectEntry");
    CStdStr text;
    GetIndexText(&text);
    document->SetAttribute("Index", text);
    document->SetAttribute("SubIndex", CStdStr().Format("0x%.2X", m_subIndex));
    document->SetAttribute("ParameterName", m_parameterName);
    document->SetAttribute("ObjectType", CStdStr().Format("%i", m_objectType));
    document->SetAttribute("DataType", GetDataTypeText());
    document->SetAttribute("AccessType", GetAccessTypeText());
    document->SetAttribute("Unit", m_unit);
    document->SetAttribute("Multiplier", CStdStr().Format("%.3f", m_multiplier));
    document->SetAttribute("UserLevels", m_userLevels);
    if (!m_lowLimit.empty())
    {
        document->SetAttribute("LowLimit", m_lowLimit);
    }
    if (!m_highLimit.empty())
    {
        document->SetAttribute("HighLimit", m_highLimit);
    }
    if (!m_defaultValue.empty())
    {
        document->SetAttribute("DefaultValue", m_defaultValue);
    }
    document->SetAttribute("PDOMapping", m_pdoMapping != 0 ? "1" : "0");
    if (!m_objFlags.empty())
    {
        document->SetAttribute("ObjFlags", m_objFlags);
    }
    CloseXmlElement(document);
    return true;
}

// The base part comes first, then the version, then the fields, in the same order for storing and
// loading. A field added on one side only shifts everything after it, and a changed layout needs a
// new kArchiveVersion. The value bytes are not archived.
void CObjectEntry::Serialize(CArchive& archive)
{
    CObjectEntryBase::Serialize(archive);
    if (archive.IsStoring())
    {
        // The casts give the codes a fixed width of 32 bits, matching the int32_t variables they
        // are loaded into.
        archive << kArchiveVersion << m_subIndex << static_cast<int32_t>(m_dataType)
                << static_cast<int32_t>(m_accessType) << static_cast<int32_t>(m_pdoMapping) << m_lowLimit
                << m_highLimit << m_defaultValue << m_objFlags << m_unit << m_multiplier;
        return;
    }
    int32_t version = 0;
    archive >> version;
    // With another version the layout of what follows is unknown, so nothing more is read. The
    // message can already name the object by its name and index because the base part was loaded
    // before, but the subindex is still the one from before loading.
    if (version != kArchiveVersion)
    {
        throw CArchiveException(CArchiveException::badSchema,
                                CStdStr().Format("Object '%s' (Index %i, SubIndex %i)", m_parameterName.c_str(),
                                                 m_index, m_subIndex));
    }
    // The two codes are held apart until they have been checked against the tables, so that no
    // unlisted code reaches the members.
    int32_t dataType = 0;
    int32_t accessType = 0;
    int32_t pdoMapping = 0;
    archive >> m_subIndex >> dataType >> accessType >> pdoMapping >> m_lowLimit >> m_highLimit >> m_defaultValue >>
        m_objFlags >> m_unit >> m_multiplier;
    m_pdoMapping = pdoMapping;
    // Codes from outside the tables are taken as the setters take unknown texts.
    SetDataType(dataType);
    m_accessType = FindAccessType(accessType) != nullptr ? accessType : AccessRO;
}

// Equal means the same index and subindex; type, limits and value are not compared.
bool CObjectEntry::IsEqual(const CObjectEntry& other) const
{
    return &other == this || (other.m_index == m_index && other.m_subIndex == m_subIndex);
}

// Clone relies on this method, so a new field has to be copied here or it is lost in each copy
// that a dictionary takes.
bool CObjectEntry::Assign(const CObjectEntry& other)
{
    if (&other == this)
    {
        return true;
    }
    CopyBase(other);
    m_subIndex = other.m_subIndex;
    m_dataType = other.m_dataType;
    m_accessType = other.m_accessType;
    m_pdoMapping = other.m_pdoMapping;
    m_lowLimit = other.m_lowLimit;
    m_highLimit = other.m_highLimit;
    m_defaultValue = other.m_defaultValue;
    m_objFlags = other.m_objFlags;
    m_numberFormat = other.m_numberFormat;
    m_unit = other.m_unit;
    m_multiplier = other.m_multiplier;
    m_value = other.m_value;
    return true;
}

void CObjectEntry::SetSubIndex(uint8_t subIndex)
{
    m_subIndex = subIndex;
}

uint8_t CObjectEntry::GetSubIndex() const
{
    return m_subIndex;
}

// A text that cannot be read sets the subindex to 0 and does not keep the former one.
bool CObjectEntry::SetSubIndexText(CStdStr text)
{
    if (!CDvxDataConversion().HexTextToUInt8(text, &m_subIndex))
    {
        m_subIndex = 0;
        return false;
    }
    return true;
}

// Only the low 16 bits count, so 0x10007 is taken as 7. The answer is true even when the code is
// not in the table and the type becomes DataTypeUnknown.
bool CObjectEntry::SetDataType(int dataType)
{
    const int code = dataType & 0xFFFF;
    m_dataType = FindDataType(code) != nullptr ? code : DataTypeUnknown;
    return true;
}

// Goes from strict to loose: exact names, then names in any case, then parts of the text.
// "UnicodeString" is thus settled before the search for "STRING", which catches texts such as
// "STRING(80)". "ARRAY [0..3] OF INT" becomes an array through its first five characters. The
// answer is true also for a text that ends as DataTypeUnknown, so callers must look at the type
// itself.
bool CObjectEntry::SetDataTypeText(CStdStr text)
{
    for (const SDataTypeName& name : kExactDataTypeNames)
    {
        if (text == name.name)
        {
            m_dataType = name.code;
            return true;
        }
    }
    for (const SDataTypeName& name : kAnyCaseDataTypeNames)
    {
        if (text.CompareNoCase(name.name) == 0)
        {
            m_dataType = name.code;
            return true;
        }
    }
    if (text.Find("STRING") >= 0)
    {
        m_dataType = DataTypeString;
    }
    else if (text.size() >= 5 && text.Left(5).CompareNoCase("Array") == 0)
    {
        m_dataType = DataTypeArray;
    }
    else
    {
        m_dataType = DataTypeUnknown;
    }
    return true;
}

// The answer 0 stands for a type of variable size as well as for an unknown one.
uint32_t CObjectEntry::GetDataTypeSize() const
{
    const SDataType* dataType = FindDataType(m_dataType);
    return dataType != nullptr ? dataType->size : 0;
}

CStdStr CObjectEntry::GetDataTypeText() const
{
    const SDataType* dataType = FindDataType(m_dataType);
    return dataType != nullptr ? dataType->writtenName : "";
}

bool CObjectEntry::SetAccessTypeText(CStdStr text)
{
    for (const SAccessType& accessType : kAccessTypes)
    {
        if (text.CompareNoCase(accessType.name) == 0)
        {
            m_accessType = accessType.kind;
            return true;
        }
    }
    // An unknown text does not keep the former access type but falls back to read-only, which
    // IsDownloadAllowed refuses.
    m_accessType = AccessRO;
    return false;
}

CStdStr CObjectEntry::GetAccessTypeText() const
{
    const SAccessType* accessType = FindAccessType(m_accessType);
    return accessType != nullptr ? accessType->writtenName : "";
}

bool CObjectEntry::SetLowLimitText(CStdStr text)
{
    m_lowLimit = std::move(text);
    return true;
}

bool CObjectEntry::SetHighLimitText(CStdStr text)
{
    m_highLimit = std::move(text);
    return true;
}

bool CObjectEntry::SetObjFlagsText(CStdStr text)
{
    m_objFlags = std::move(text);
    return true;
}

// Changes the number format along with the text: after "0x10" GetValueText shows unsigned values
// in hexadecimal, after "16" in decimal. An empty text counts as a decimal number.
bool CObjectEntry::SetDefaultValueText(CStdStr text)
{
    m_defaultValue = text;
    SetNumberFormatFromText(text);
    return true;
}

bool CObjectEntry::GetDefaultValueText(CStdStr* text) const
{
    *text = m_defaultValue;
    return true;
}

// A text of digits only is decimal. Otherwise hexadecimal digits, with or without "0x", make it
// hexadecimal, so "10FF" is hexadecimal too. Anything else, such as "1.5", sets decimal but
// answers false, which tells the caller that the text was not recognised.
bool CObjectEntry::SetNumberFormatFromText(CStdStr text)
{
    // From the first decimal digit on, so that "$NODEID+0x180" is read as "0x180".
    const size_t firstDigit = text.find_first_of("0123456789");
    const CStdStr tail = firstDigit != CStdStr::npos ? CStdStr(text.substr(firstDigit)) : text;
    if (IsUnsignedDecimalNumber(tail))
    {
        m_numberFormat = NumberFormatDecimal;
        return true;
    }
    size_t position = tail.size() >= 2 && tail[0] == '0' && tail[1] == 'x' ? 2 : 0;
    // Zeros in front must not use up the limit of 16 digits, just as in the decimal test.
    while (position < tail.size() && tail[position] == '0')
    {
        ++position;
    }
    const bool hexadecimal = tail.size() - position <= kMaxHexadecimalDigits &&
                             std::all_of(tail.begin() + static_cast<std::ptrdiff_t>(position), tail.end(), IsHexadecimalDigit);
    m_numberFormat = hexadecimal ? NumberFormatHexadecimal : NumberFormatDecimal;
    return hexadecimal;
}

// The answer says whether the text was recognised, not whether the object is mapped: "no" gives
// mapping 0 and true, while an unknown text gives mapping 0 and false.
bool CObjectEntry::SetPdoMappingText(CStdStr text)
{
    const bool mapped = text.Find("TPDO") >= 0 || text.Find("RPDO") >= 0 || text.Find("default") >= 0 ||
                        text.Find("optional") >= 0 || text.CompareNoCase("t") == 0 || text.CompareNoCase("r") == 0 ||
                        text.CompareNoCase("tr") == 0;
    m_pdoMapping = mapped ? 1 : 0;
    return mapped || text.Find("no") >= 0;
}

// The flags are kept as text and read as a decimal number at each call. A text that cannot be read
// counts as no flags, so it refuses neither download nor upload.
uint32_t CObjectEntry::GetObjFlags() const
{
    uint32_t flags = 0;
    return CDvxDataConversion().DecTextToUInt32(m_objFlags, &flags) ? flags : 0;
}

bool CObjectEntry::SetMultiplierAndUnit(float multiplier, CStdStr unit)
{
    m_multiplier = multiplier;
    m_unit = std::move(unit);
    return true;
}

// Provides zero-filled bytes without looking at the data type, so the caller has to choose a size
// that fits it. Size 0 only drops the old value and answers false.
bool CObjectEntry::AllocateValue(uint32_t size)
{
    ClearValue();
    if (size == 0)
    {
        return false;
    }
    m_value.assign(size, 0);
    return true;
}

// The data must not point into this entry's own value, because ClearValue releases those bytes
// before they would be copied. After false the entry has no value, not the former one.
bool CObjectEntry::SetValue(const void* data, uint32_t size)
{
    ClearValue();
    if (size == 0 || data == nullptr)
    {
        return false;
    }
    const auto* bytes = static_cast<const uint8_t*>(data);
    m_value.assign(bytes, bytes + size);
    return true;
}

// The size must be exactly that of the stored value; a larger buffer is refused too. After false
// the buffer is untouched.
bool CObjectEntry::GetValue(void* buffer, uint32_t size) const
{
    if (buffer == nullptr || m_value.empty() || size == 0 || size != m_value.size() || m_accessType == AccessWO)
    {
        return false;
    }
    std::memcpy(buffer, m_value.data(), size);
    return true;
}

// The former value is gone whatever the outcome. When the text does not fit, a number type keeps a
// zero value of its size, while Unicode, octet string and domain are left without a value. Types
// not listed, such as struct and array, take no text.
bool CObjectEntry::SetValueText(CStdStr text)
{
    ClearValue();
    const CDvxDataConversion conversion;
    switch (m_dataType)
    {
    case DataTypeBoolean:
    {
        // "TRUE" and "FALSE" in any case, as earlier versions wrote them, or an integer; not 0 is
        // true. A text that is neither leaves 0.
        uint8_t number = text.CompareNoCase("TRUE") == 0 ? 1 : 0;
        // The two words are tested before the conversion, so it sees only texts that are neither.
        // Its result may be any number, for example 5, which the next line stores as 1.
        const bool read = number != 0 || text.CompareNoCase("FALSE") == 0 || conversion.TextToUInt8(text, &number);
        m_value.assign(1, number != 0 ? 1 : 0);
        return read;
    }
    case DataTypeInt8:
        return ConvertIntoValue<int8_t>(m_value, [&](int8_t* value) { return conversion.TextToInt8(text, value); });
    case DataTypeInt16:
        return ConvertIntoValue<int16_t>(m_value, [&](int16_t* value) { return conversion.TextToInt16(text, value); });
    case DataTypeInt32:
        return ConvertIntoValue<int32_t>(m_value, [&](int32_t* value) { return conversion.TextToInt32(text, value); });
    case DataTypeInt64:
        return ConvertIntoValue<int64_t>(m_value, [&](int64_t* value) { return conversion.TextToInt64(text, value); });
    case DataTypeUInt8:
        return ConvertIntoValue<uint8_t>(m_value, [&](uint8_t* value) { return conversion.TextToUInt8(text, value); });
    case DataTypeUInt16:
        return ConvertIntoValue<uint16_t>(m_value,
                                          [&](uint16_t* value) { return conversion.TextToUInt16(text, value, true); });
    case DataTypeUInt32:
        return ConvertIntoValue<uint32_t>(m_value,
                                          [&](uint32_t* value) { return conversion.TextToUInt32(text, value, false); });
    case DataTypeUInt64:
        return ConvertIntoValue<uint64_t>(m_value, [&](uint64_t* value) { return conversion.TextToUInt64(text, value); });
    case DataTypeFloat:
        return ConvertIntoValue<float>(m_value, [&](float* value) { return conversion.TextToFloat(text, value); });
    case DataTypeReal64:
        return ConvertIntoValue<double>(m_value, [&](double* value) { return conversion.TextToDouble(text, value); });
    case DataTypeString:
        // The characters and a terminating zero byte.
        m_value.assign(text.begin(), text.end());
        // Because of this byte even an empty text gives a value of one byte, which GetValueText
        // does not take for a missing one.
        m_value.push_back(0);
        return true;
    case DataTypeUnicodeString:
    {
        std::vector<uint8_t> units;
        // An empty text has no code units, and empty bytes mean "no value" throughout the class,
        // so it is answered with false like malformed UTF-8.
        if (!Utf8ToUtf16LittleEndian(text, &units) || units.empty())
        {
            return false;
        }
        m_value = std::move(units);
        return true;
    }
    case DataTypeOctetString:
    case DataTypeDomain:
        return SetHexValueText(text);
    default:
        return false;
    }
}

// Gives two digits for each byte without blanks, so the bytes 0A and 1B become "0A1B", a form that
// SetHexValueText reads back.
bool CObjectEntry::GetHexValueText(CStdStr* text) const
{
    if (m_value.empty())
    {
        return false;
    }
    static constexpr char kDigits[] = "0123456789ABCDEF";
    text->clear();
    text->reserve(2 * m_value.size());
    for (const uint8_t byte : m_value)
    {
        text->push_back(kDigits[byte >> 4]);
        text->push_back(kDigits[byte & 0x0F]);
    }
    return true;
}

// Blanks may stand between bytes but not inside one: "0A 1B" gives two bytes, while "0 A" fails
// because the blank is no digit. An odd digit at the end fails as well, and so does a text without
// any byte.
bool CObjectEntry::SetHexValueText(const CStdStr& text)
{
    ClearValue();
    const auto digit = [](char character) -> int {
        if (character >= '0' && character <= '9')
        {
            return character - '0';
        }
        if (character >= 'a' && character <= 'f')
        {
            return character - 'a' + 10;
        }
        if (character >= 'A' && character <= 'F')
        {
            return character - 'A' + 10;
        }
        return -1;
    };
    // The value is set only after the whole text was read, so a failure halfway leaves no value
    // instead of its first bytes.
    std::vector<uint8_t> bytes;
    bytes.reserve(text.size() / 2);
    size_t position = 0;
    while (position < text.size())
    {
        if (text[position] == ' ')
        {
            ++position;
            continue;
        }
        const int high = digit(text[position]);
        // At the last character there is no second digit; -1 then leads to the same refusal as a
        // wrong character.
        const int low = position + 1 < text.size() ? digit(text[position + 1]) : -1;
        if (high < 0 || low < 0)
        {
            return false;
        }
        bytes.push_back(static_cast<uint8_t>(high << 4 | low));
        position += 2;
    }
    if (bytes.empty())
    {
        return false;
    }
    m_value = std::move(bytes);
    return true;
}

// True means that there is a text to show, not that it is the value: write-only entries, structs
// and domains answer true with a fixed sentence. False is left for a missing value, a size that
// does not fit the type, a type without a text form and a failed conversion.
bool CObjectEntry::GetValueText(CStdStr* text) const
{
    if (m_value.empty())
    {
        return false;
    }
    const bool variableSize = m_dataType == DataTypeString || m_dataType == DataTypeStruct ||
                              m_dataType == DataTypeDomain || m_dataType == DataTypeOctetString ||
                              m_dataType == DataTypeUnicodeString;
    // A Boolean may also hold the 16-bit word that earlier versions stored for it.
    const bool booleanWord = m_dataType == DataTypeBoolean && m_value.size() == 2;
    // Keeps ReadValue from copying beyond the end of a value that is too short. Unknown and array
    // types have size 0 in the table, so no value of theirs gets past this point.
    if (!variableSize && !booleanWord && m_value.size() != GetDataTypeSize())
    {
        return false;
    }
    if (m_accessType == AccessWO)
    {
        *text = "Can't be read!";
        return true;
    }
    // Used for the unsigned types only. SetDefaultValueText sets the format, and the constructor
    // and Clear start with hexadecimal.
    const bool hexadecimal = m_numberFormat == NumberFormatHexadecimal;
    const CDvxDataConversion conversion;
    switch (m_dataType)
    {
    // Looking at all bytes covers both widths: the word 00 01 is "1" although its first byte is 0.
    case DataTypeBoolean:
        *text = std::any_of(m_value.begin(), m_value.end(), [](uint8_t byte) { return byte != 0; }) ? "1" : "0";
        return true;
    // Signed numbers in decimal whatever the number format: other readers take a hexadecimal text
    // as the unsigned number of its digits.
    case DataTypeInt8:
        *text = std::to_string(ReadValue<int8_t>(m_value));
        return true;
    case DataTypeInt16:
        *text = std::to_string(ReadValue<int16_t>(m_value));
        return true;
    case DataTypeInt32:
        *text = std::to_string(ReadValue<int32_t>(m_value));
        return true;
    case DataTypeInt64:
        *text = std::to_string(ReadValue<int64_t>(m_value));
        return true;
    // Hexadecimal texts have two digits for each byte of the type, so 10 is "0x0A" here and
    // "0x000A" as a 16-bit number.
    case DataTypeUInt8:
        text->Format(hexadecimal ? "0x%.2X" : "%hu", static_cast<unsigned int>(ReadValue<uint8_t>(m_value)));
        return true;
    case DataTypeUInt16:
        text->Format(hexadecimal ? "0x%.4X" : "%hu", static_cast<unsigned int>(ReadValue<uint16_t>(m_value)));
        return true;
    case DataTypeUInt32:
        text->Format(hexadecimal ? "0x%.8X" : "%u", ReadValue<uint32_t>(m_value));
        return true;
    case DataTypeUInt64:
        text->Format(hexadecimal ? "0x%.16I64X" : "%I64u", static_cast<unsigned long long>(ReadValue<uint64_t>(m_value)));
        return true;
    case DataTypeFloat:
        return conversion.FloatToShortestText(ReadValue<float>(m_value), text);
    case DataTypeReal64:
        return conversion.DoubleToShortestText(ReadValue<double>(m_value), text);
    case DataTypeString:
        // Every stored byte, a stored terminating zero included.
        text->assign(m_value.begin(), m_value.end());
        return true;
    case DataTypeUnicodeString:
        // False when the bytes are no well-formed UTF-16; the caller's text then stays as it was.
        return Utf16LittleEndianToUtf8(m_value, text);
    case DataTypeOctetString:
        return GetHexValueText(text);
    case DataTypeStruct:
    case DataTypeDomain:
        *text = "Can't be displayed";
        return true;
    default:
        return false;
    }
}

// The flag goes before the access type: an "RW" entry with the flags "1" is refused. The flags "3"
// have both bits set and refuse the upload too.
bool CObjectEntry::IsDownloadAllowed() const
{
    if ((GetObjFlags() & kRefuseDownloadFlag) != 0)
    {
        return false;
    }
    const SAccessType* accessType = FindAccessType(m_accessType);
    return accessType != nullptr && accessType->downloadable;
}

bool CObjectEntry::IsUploadAllowed() const
{
    return (GetObjFlags() & kRefuseUploadFlag) == 0 && m_accessType != AccessWO;
}

// Expects the document to stand on the entry's element. A missing attribute leaves its field
// unchanged, so an entry that is used again should be cleared first. The answers of the setters
// are not looked at: an unreadable text leaves what the setter falls back to, such as subindex 0
// or read-only access.
bool CObjectEntry::ReadXml(XML_PARSER* document)
{
    if (document == nullptr)
    {
        return false;
    }
    CStdStr value;
    // Each successful call overwrites value, so a text needed beyond the next call must be copied.
    const auto read = [&](const char* name) {
        if (!document->FindAttribute(name))
        {
            return false;
        }
        value = document->GetCurrentAttributeText();
        return true;
    };
    if (read("Index"))
    {
        SetIndexText(value);
    }
    if (read("SubIndex"))
    {
        SetSubIndexText(value);
    }
    if (read("ParameterName"))
    {
        SetName(value);
    }
    if (read("ObjectType"))
    {
        SetObjectTypeText(value);
    }
    if (read("DataType"))
    {
        SetDataTypeText(value);
    }
    if (read("AccessType"))
    {
        SetAccessTypeText(value);
    }
    if (read("DefaultValue"))
    {
        SetDefaultValueText(value);
    }
    if (read("Unit"))
    {
        // Copied because reading "Multiplier" below overwrites value.
        const CStdStr unit = value;
        // The multiplier is looked at only together with a unit; when it is missing, the present
        // one is kept.
        float multiplier = m_multiplier;
        if (read("Multiplier"))
        {
            // from_chars leaves its target alone when it finds no number, so a text like "abc"
            // gives 0. It reads the decimal point the same way in every locale.
            multiplier = 0.0f;
            std::from_chars(value.data(), value.data() + value.size(), multiplier);
        }
        SetMultiplierAndUnit(multiplier, unit);
    }
    if (read("LowLimit"))
    {
        SetLowLimitText(value);
    }
    if (read("HighLimit"))
    {
        SetHighLimitText(value);
    }
    if (read("PDOMapping"))
    {
        // Takes just the "1" that WriteXml writes; the words known to SetPdoMappingText count as
        // not mapped here.
        m_pdoMapping = value == "1" ? 1 : 0;
    }
    if (read("ObjFlags"))
    {
        SetObjFlagsText(value);
    }
    if (read("UserLevels"))
    {
        m_userLevels = value;
    }
    return true;
}

// An int, so that -1 can lie below all subindexes from 0 to 255: a structured entry at 0x1018
// sorts before the plain entry 0x1018 with subindex 0.
int GetSortSubIndex(const CObjectEntryBase& entry)
{
    const auto* plainEntry = dynamic_cast<const CObjectEntry*>(&entry);
    return plainEntry != nullptr ? plainEntry->m_subIndex : -1;
}
