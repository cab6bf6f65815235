/*
 * Maps type names to a numeric code and a size record, and derives sizes, value ranges and boolean
 * value lists from these two. A name lookup sets the code and, for fixed-width types, the record;
 * the size queries read both, and the range methods build on the size queries. Boolean lists go
 * through a temporary CParameterValue. When an optional type is loaded, the stored code first
 * picks the class through CreateDataType, and the new object then reads its own form.
 */
#include "parameters/model/ParameterDataType.h"

#include "core/archive/Archive.h"
#include "parameters/model/ArchiveNesting.h"
#include "parameters/model/ParameterArrayDataType.h"
#include "parameters/model/ParameterEnumDataType.h"
#include "parameters/model/ParameterStructDataType.h"
#include "parameters/model/ParameterValue.h"

#include <cmath>
#include <limits>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <utility>

namespace
{
struct STypeName
{
    std::string_view name;
    int32_t code;
    int32_t unit;  // CParameterDataTypeSize::kNone: the size record is kept
    uint32_t count;
};

constexpr int32_t kKept = CParameterDataTypeSize::kNone;
constexpr int32_t kBit = SizeUnit::kBits;
constexpr int32_t kByte = SizeUnit::kBytes;

// Several names may share a code: USINT and BYTE both give code 5 with 1 byte. A kKept row sets
// the code and leaves the size to SetSize.
constexpr STypeName kIecNames[] = {
    {"SINT", 1, kByte, 1},  {"CHAR", 1, kByte, 1},  {"INT", 2, kByte, 2},    {"DINT", 3, kByte, 4},
    {"LINT", 4, kByte, 8},  {"USINT", 5, kByte, 1}, {"BYTE", 5, kByte, 1},   {"UINT", 6, kByte, 2},
    {"WORD", 6, kByte, 2},  {"UDINT", 7, kByte, 4}, {"DWORD", 7, kByte, 4},  {"ULINT", 8, kByte, 8},
    {"LWORD", 8, kByte, 8}, {"FLOAT", 9, kByte, 4}, {"STRING", 10, kKept, 0}, {"DOMAIN", 11, kKept, 0},
};

// The code gives the storage width and the record the exact one: INTEGER24 has code 3, held in 4
// bytes, with a record of 24 bits.
constexpr STypeName kCanOpenNames[] = {
    {"BOOLEAN", 15, kBit, 1},     {"BYTE", 5, kByte, 1},        {"IDENTITY", 5, kByte, 1},
    {"BIT1", 5, kBit, 1},         {"BIT2", 5, kBit, 2},         {"BIT3", 5, kBit, 3},
    {"BIT4", 5, kBit, 4},         {"BIT5", 5, kBit, 5},         {"BIT6", 5, kBit, 6},
    {"BIT7", 5, kBit, 7},         {"BIT8", 5, kBit, 8},         {"BITARR8", 5, kBit, 8},
    {"BITARR16", 6, kBit, 16},    {"BITARR32", 7, kBit, 32},    {"INTEGER8", 1, kByte, 1},
    {"INTEGER16", 2, kByte, 2},   {"INTEGER24", 3, kBit, 24},   {"INTEGER32", 3, kByte, 4},
    {"INTEGER40", 4, kBit, 40},   {"INTEGER48", 4, kBit, 48},   {"INTEGER56", 4, kBit, 56},
    {"INTEGER64", 4, kByte, 8},   {"UNSIGNED8", 5, kByte, 1},   {"UNSIGNED16", 6, kByte, 2},
    {"UNSIGNED24", 7, kBit, 24},  {"UNSIGNED32", 7, kByte, 4},  {"UNSIGNED40", 8, kBit, 40},
    {"UNSIGNED48", 8, kBit, 48},  {"UNSIGNED56", 8, kBit, 56},  {"UNSIGNED64", 8, kByte, 8},
    {"REAL32", 9, kByte, 4},      {"REAL64", 9, kByte, 8},      {"VISIBLE_STRING", 10, kKept, 0},
    {"OCTET_STRING", 11, kKept, 0}, {"UNICODE_STRING", 11, kKept, 0},
};

// Compares whole names, case included; null when no row matches.
template <size_t N>
const STypeName* FindName(const STypeName (&table)[N], const CStdStr& name)
{
    for (const STypeName& row : table)
    {
        if (std::string_view(name) == row.name)
        {
            return &row;
        }
    }
    return nullptr;
}

// Rounds up to whole bytes: 8 bits give 7 / 8 + 1 = 1, 9 bits give 8 / 8 + 1 = 2. Subtracting
// first avoids the overflow of bits + 7 near the 32-bit limit, but needs its own case for 0.
uint32_t BytesOfBits(uint32_t bits)
{
    return bits == 0 ? 0 : (bits - 1) / 8 + 1;
}

uint32_t InUnit(uint32_t bytes, int unit)
{
    return unit == SizeUnit::kBits ? bytes * 8 : bytes;
}

// Relies on the codes running without a gap from kUnset to kBoolean.
bool IsKnownCode(int32_t code)
{
    return code >= ParameterTypeCode::kUnset && code <= ParameterTypeCode::kBoolean;
}

bool IsCompositeCode(int32_t code)
{
    return code == ParameterTypeCode::kArray || code == ParameterTypeCode::kEnumeration ||
           code == ParameterTypeCode::kStructure;
}
}

// --- CParameterDataType ---

CParameterDataType::CParameterDataType()
{
    // Qualified because a virtual call in a constructor does not reach the derived class;
    // CParameterSimpleDataType sets its own name in its constructor.
    CParameterDataType::SetClassName();
}

CParameterDataType::~CParameterDataType() = default;

void CParameterDataType::Serialize(CArchive& archive)
{
    if (archive.IsStoring())
    {
        archive << m_typeCode;
    }
    else
    {
        archive >> m_typeCode;
    }
}

void CParameterDataType::SetClassName()
{
    static const CStdStr name("CParameterDataType");
    m_className = &name;
}

int CParameterDataType::IsSigned() const
{
    return (m_typeCode >= ParameterTypeCode::kInt8 && m_typeCode <= ParameterTypeCode::kInt64) ||
                   m_typeCode == ParameterTypeCode::kFloat
               ? 1
               : 0;
}

// --- CParameterSimpleDataType ---

CParameterSimpleDataType::CParameterSimpleDataType()
{
    CParameterSimpleDataType::SetClassName();
}

void CParameterSimpleDataType::SetClassName()
{
    static const CStdStr name("CParameterSimpleDataType");
    m_className = &name;
}

void CParameterSimpleDataType::Serialize(CArchive& archive)
{
    CParameterDataType::Serialize(archive);
    if (archive.IsStoring())
    {
        archive << m_size.unit << m_size.count;
        return;
    }
    try
    {
        archive >> m_size.unit >> m_size.count;
        // Composite codes belong to other classes, so they are refused here. The unit is not
        // checked; GetRecordBytes gives an unknown one size 0.
        if (!IsKnownCode(m_typeCode) || IsCompositeCode(m_typeCode))
        {
            throw CArchiveException(CArchiveException::badSchema, "simple data type code");
        }
    }
    catch (...)
    {
        // Back to the unset state before the exception goes on, so that no half-read type remains.
        m_typeCode = ParameterTypeCode::kUnset;
        m_size = CParameterDataTypeSize();
        throw;
    }
}

// The caller owns the returned object.
CParameterDataType* CParameterSimpleDataType::Clone() const
{
    auto* clone = new CParameterSimpleDataType();
    clone->CopyFrom(*this);
    return clone;
}

void CParameterSimpleDataType::CopyFrom(const CParameterSimpleDataType& other)
{
    m_typeCode = other.m_typeCode;
    m_size.unit = other.m_size.unit;
    m_size.count = other.m_size.count;
}

// The exact class is tested first, which makes the casts below valid. Records are compared as
// written: 8 bits and 1 byte count as different.
bool CParameterSimpleDataType::AreEqual(const CParameterDataType& first, const CParameterDataType& second)
{
    if (typeid(first) != typeid(CParameterSimpleDataType) || typeid(second) != typeid(CParameterSimpleDataType))
    {
        return false;
    }
    const auto& one = static_cast<const CParameterSimpleDataType&>(first);
    const auto& other = static_cast<const CParameterSimpleDataType&>(second);
    return one.m_typeCode == other.m_typeCode && one.m_size.unit == other.m_size.unit &&
           one.m_size.count == other.m_size.count;
}

// One code covers both widths, so the record decides: REAL32 has 4 bytes or 32 bits, REAL64 has 8
// bytes or 64 bits.
bool CParameterSimpleDataType::IsDoublePrecision() const
{
    return m_typeCode == ParameterTypeCode::kFloat && GetSize(SizeUnit::kBits) == 64;
}

// A name in neither table leaves code and size unchanged, because ApplyName returns before it
// writes.
int CParameterSimpleDataType::SetTypeName(const CStdStr& name)
{
    const int answer = SetIecTypeName(name);
    return answer != 0 ? answer : SetCanOpenTypeName(name);
}

namespace
{
// After SetSize("byte", 20), the name STRING sets code 10 and keeps the 20 bytes, while INT
// replaces them with 2 bytes. A size meant to override a fixed-width name must therefore be set
// after the name.
int ApplyName(const STypeName* row, int32_t& code, CParameterDataTypeSize& size)
{
    if (row == nullptr)
    {
        return 0;
    }
    code = row->code;
    if (row->unit != kKept)
    {
        size.unit = row->unit;
        size.count = row->count;
    }
    return 1;
}
}

int CParameterSimpleDataType::SetIecTypeName(const CStdStr& name)
{
    return ApplyName(FindName(kIecNames, name), m_typeCode, m_size);
}

int CParameterSimpleDataType::SetCanOpenTypeName(const CStdStr& name)
{
    return ApplyName(FindName(kCanOpenNames, name), m_typeCode, m_size);
}

// A count of 0 bytes is accepted. Large counts are stored as given, and the size queries apply the
// limit. An unknown unit text keeps the count but sets the unit to kNone, so the type then reports
// size 0.
int CParameterSimpleDataType::SetSize(const CStdStr& unitText, uint32_t count)
{
    m_size.count = count;
    if (unitText == "bit" && count > 0)
    {
        m_size.unit = SizeUnit::kBits;
        return 1;
    }
    if (unitText == "byte")
    {
        m_size.unit = SizeUnit::kBytes;
        return 1;
    }
    m_size.unit = CParameterDataTypeSize::kNone;
    m_size.count = unitText == "bit" ? 0 : count;
    return 0;
}

// A size over the limit gives 0 and is not cut down: 65536 bytes are returned as they are, 65537
// give 0.
uint32_t CParameterSimpleDataType::GetRecordBytes() const
{
    // Sizes are computed in 64 bits so that a hostile count cannot wrap into a small size.
    const uint64_t bytes = m_size.unit == SizeUnit::kBits    ? BytesOfBits(m_size.count)
                           : m_size.unit == SizeUnit::kBytes ? static_cast<uint64_t>(m_size.count)
                                                             : 0;
    return bytes > kMaxValueBytes ? 0 : static_cast<uint32_t>(bytes);
}

// A bit record answers in exact bits: 12 bits give 12 here, and 2 when asked in bytes. An unknown
// unit gives 0.
uint32_t CParameterSimpleDataType::GetSize(int unit) const
{
    if (unit == SizeUnit::kBits)
    {
        if (m_size.unit == SizeUnit::kBits)
        {
            return m_size.count <= kMaxValueBytes * 8 ? m_size.count : 0;
        }
        return GetRecordBytes() * 8;
    }
    if (unit == SizeUnit::kBytes)
    {
        return GetRecordBytes();
    }
    return 0;
}

// The width of the number that holds the value, chosen by the code, while GetSize gives the
// declared width: INTEGER24 declares 3 bytes and is stored in 4.
uint32_t CParameterSimpleDataType::GetStorageSize(int unit) const
{
    uint32_t bytes = 0;
    switch (m_typeCode)
    {
    case ParameterTypeCode::kInt8:
    case ParameterTypeCode::kUInt8:
        bytes = 1;
        break;
    case ParameterTypeCode::kInt16:
    case ParameterTypeCode::kUInt16:
        bytes = 2;
        break;
    case ParameterTypeCode::kInt32:
    case ParameterTypeCode::kUInt32:
        bytes = 4;
        break;
    case ParameterTypeCode::kFloat:
        bytes = IsDoublePrecision() ? 8 : 4;
        break;
    case ParameterTypeCode::kInt64:
    case ParameterTypeCode::kUInt64:
        bytes = 8;
        break;
    // The code fixes no width for these, so the record decides: a 1-bit BOOLEAN takes 1 byte, a
    // string without a size takes 0.
    case ParameterTypeCode::kString:
    case ParameterTypeCode::kDomain:
    case ParameterTypeCode::kBoolean:
        bytes = GetRecordBytes();
        break;
    default:
        bytes = 0;
        break;
    }
    return InUnit(bytes, unit);
}

// Shifts the 64-bit limits down to the declared width, then scales them. On answer 0 neither
// output is written.
int CParameterSimpleDataType::GetRangeDouble(double a, double b, double* minimum, double* maximum) const
{
    if (minimum == nullptr || maximum == nullptr)
    {
        return 0;
    }
    const uint32_t n = GetSize(SizeUnit::kBits);
    // A 16-bit type shifts by 48, which turns INT64_MAX into 32767 and INT64_MIN into -32768. The
    // remainder keeps the shift below 64, as a shift by the full width is undefined; size 0 thus
    // gives the full 64-bit range.
    const unsigned shift = (64 - n) % 64;
    if (m_typeCode >= ParameterTypeCode::kInt8 && m_typeCode <= ParameterTypeCode::kInt64)
    {
        *maximum = static_cast<double>(INT64_MAX >> shift) * a + b;
        *minimum = static_cast<double>(INT64_MIN >> shift) * a + b;
        return 1;
    }
    // BIT3 shifts by 61 and reaches 7; with a = 0.5 and b = 1 the limits become 1 and 4.5.
    if (m_typeCode >= ParameterTypeCode::kUInt8 && m_typeCode <= ParameterTypeCode::kUInt64)
    {
        *maximum = static_cast<double>(UINT64_MAX >> shift) * a + b;
        *minimum = 0.0 * a + b;
        return 1;
    }
    // Boolean limits are the raw 0 and 1; a and b are not applied.
    if (m_typeCode == ParameterTypeCode::kBoolean)
    {
        *minimum = 0.0;
        *maximum = 1.0;
        return 1;
    }
    if (m_typeCode == ParameterTypeCode::kFloat)
    {
        // The most negative to the largest finite number of the width, scaled like the integers.
        const double largest = IsDoublePrecision() ? 1.7976931348623157e308 : 3.4028234663852886e38;
        double low = -largest * a + b;
        double high = largest * a + b;
        // A negative factor turns the limits round, so they are put back in order.
        if (low > high)
        {
            std::swap(low, high);
        }
        *minimum = low;
        *maximum = high;
        return 1;
    }
    return 0;
}

namespace
{
// Truncation toward zero into the integer type; false when the limit does not fit.
template <class T>
bool TruncateInto(double number, T* result)
{
    // The top is exclusive: INT64_MAX and UINT64_MAX have no exact double, and the nearest ones,
    // 2^63 and 2^64, are one too large to convert. The negated test below also refuses NaN, for
    // which both comparisons are false.
    constexpr double kTop = std::is_signed_v<T> ? 9223372036854775808.0 : 18446744073709551616.0;
    constexpr double kBottom = std::is_signed_v<T> ? -9223372036854775808.0 : 0.0;
    const double truncated = std::trunc(number);
    if (!(truncated >= kBottom && truncated < kTop))
    {
        return false;
    }
    *result = static_cast<T>(truncated);
    return true;
}

// Computes in double and converts last. A 64-bit signed type with a = 1 and b = 0 gets 2^63 as its
// upper limit, which does not fit and is clamped to INT64_MAX. In the unsigned form, the lower
// limit -32768 of a 16-bit signed type becomes 0.
template <class T>
int RangeAs(const CParameterSimpleDataType& type, double a, double b, T* minimum, T* maximum)
{
    double low = 0.0;
    double high = 0.0;
    T lowResult{};
    T highResult{};
    if (minimum == nullptr || maximum == nullptr || !type.GetRangeDouble(a, b, &low, &high))
    {
        return 0;
    }
    // A limit the integer type cannot hold (a float type's, a negative one for unsigned) is clamped
    // to the integer type's own limit.
    if (!TruncateInto(low, &lowResult))
    {
        lowResult = low < 0 ? std::numeric_limits<T>::min() : std::numeric_limits<T>::max();
    }
    if (!TruncateInto(high, &highResult))
    {
        highResult = high < 0 ? std::numeric_limits<T>::min() : std::numeric_limits<T>::max();
    }
    *minimum = lowResult;
    *maximum = highResult;
    return 1;
}
}

int CParameterSimpleDataType::GetRangeInt64(double a, double b, int64_t* minimum, int64_t* maximum) const
{
    return RangeAs(*this, a, b, minimum, maximum);
}

int CParameterSimpleDataType::GetRangeUInt64(double a, double b, uint64_t* minimum, uint64_t* maximum) const
{
    return RangeAs(*this, a, b, minimum, maximum);
}

namespace
{
// Sets a temporary value of the boolean type to 0 and then 1 and hands each to the collector.
template <class Collect>
int CollectBooleanValues(const CParameterSimpleDataType& type, double a, double b, Collect collect)
{
    if (type.GetTypeCode() != ParameterTypeCode::kBoolean)
    {
        return 0;
    }
    CParameterValue value;
    value.SetDataType(&type);
    for (uint64_t number : {uint64_t{0}, uint64_t{1}})
    {
        // A number that the value refuses is left out while the answer stays 1, so a list may hold
        // fewer than two results.
        if (value.SetScaledUInt64(a, b, number))
        {
            collect(value);
        }
    }
    return 1;
}
}

// Collects into a local list, so the caller's list is replaced as a whole on success and keeps its
// content on answer 0.
int CParameterSimpleDataType::GetBooleanTexts(double a, double b, std::vector<CStdStr>* texts) const
{
    if (texts == nullptr)
    {
        return 0;
    }
    std::vector<CStdStr> result;
    const int answer = CollectBooleanValues(*this, a, b, [&](const CParameterValue& value) {
        CStdStr text;
        if (value.GetText(&text, ParameterFormat::kLabel))
        {
            result.push_back(text);
        }
    });
    if (answer)
    {
        *texts = std::move(result);
    }
    return answer;
}

namespace
{
// Common body of the three numeric lists; Read supplies the getter for the number type T.
template <class T, class Read>
int BooleanNumbers(const CParameterSimpleDataType& type, double a, double b, std::vector<T>* values, Read read)
{
    if (values == nullptr)
    {
        return 0;
    }
    std::vector<T> result;
    const int answer = CollectBooleanValues(type, a, b, [&](const CParameterValue& value) {
        T number{};
        if (read(value, &number))
        {
            result.push_back(number);
        }
    });
    if (answer)
    {
        *values = std::move(result);
    }
    return answer;
}
}

int CParameterSimpleDataType::GetBooleanValuesDouble(double a, double b, std::vector<double>* values) const
{
    return BooleanNumbers(*this, a, b, values, [](const CParameterValue& v, double* n) { return v.GetDouble(n); });
}

int CParameterSimpleDataType::GetBooleanValuesInt64(double a, double b, std::vector<int64_t>* values) const
{
    return BooleanNumbers(*this, a, b, values, [](const CParameterValue& v, int64_t* n) { return v.GetInt64(n); });
}

int CParameterSimpleDataType::GetBooleanValuesUInt64(double a, double b, std::vector<uint64_t>* values) const
{
    return BooleanNumbers(*this, a, b, values, [](const CParameterValue& v, uint64_t* n) { return v.GetUInt64(n); });
}

// --- factory and nested archive form ---

std::unique_ptr<CParameterDataType> CreateDataType(int32_t code)
{
    // The code picks the class and nothing more: a new simple type is still kUnset until Serialize
    // or a name sets its code. Code 0 gives a simple type, codes outside 0 to 15 give null.
    switch (code)
    {
    case ParameterTypeCode::kArray:
        return std::make_unique<CParameterArrayDataType>();
    case ParameterTypeCode::kEnumeration:
        return std::make_unique<CParameterEnumDataType>();
    case ParameterTypeCode::kStructure:
        return std::make_unique<CParameterStructDataType>();
    default:
        return IsKnownCode(code) ? std::make_unique<CParameterSimpleDataType>() : nullptr;
    }
}

namespace
{
// The code goes ahead of the type's own form because the loader must choose a class before it can
// read the rest. A null type is stored as a single 0.
void StoreOptionalDataType(CArchive& archive, CParameterDataType* type)
{
    archive << static_cast<int32_t>(type != nullptr ? 1 : 0);
    if (type != nullptr)
    {
        archive << type->GetTypeCode();
        type->Serialize(archive);
    }
}
}

std::shared_ptr<CParameterDataType> ShareDataTypeLike(const CParameterDataType& type)
{
    // Simple types are small values that thousands of parameters repeat: each thread keeps the
    // last one made per type code and hands it out again.
    static thread_local std::shared_ptr<CParameterDataType> s_recent[ParameterTypeCode::kBoolean + 1];
    const int32_t code = type.GetTypeCode();
    // Guards the array index as well as the class: codes 0 to 15 match the 16 slots.
    if (typeid(type) != typeid(CParameterSimpleDataType) || code < 0 || code > ParameterTypeCode::kBoolean)
    {
        return std::shared_ptr<CParameterDataType>(type.Clone());
    }
    std::shared_ptr<CParameterDataType>& recent = s_recent[code];
    // A differing type replaces the slot, and holders of the previous one keep it alive through
    // their own pointers. UNSIGNED8 and BIT3 share code 5, so alternating between them clones at
    // each change.
    if (!recent || !CParameterSimpleDataType::AreEqual(*recent, type))
    {
        recent.reset(type.Clone());
    }
    return recent;
}

void SerializeOptionalDataType(CArchive& archive, std::shared_ptr<CParameterDataType>& type)
{
    if (archive.IsStoring())
    {
        StoreOptionalDataType(archive, type.get());
        return;
    }
    // Cleared first, so an absent type or an exception leaves null and not the earlier type.
    type.reset();
    std::unique_ptr<CParameterDataType> loaded;
    SerializeOptionalDataType(archive, loaded);
    type = std::move(loaded);
}

void SerializeOptionalDataType(CArchive& archive, std::unique_ptr<CParameterDataType>& type)
{
    if (archive.IsStoring())
    {
        StoreOptionalDataType(archive, type.get());
        return;
    }
    type.reset();
    int32_t present = 0;
    archive >> present;
    if (present == 0)
    {
        return;
    }
    int32_t code = 0;
    archive >> code;
    std::unique_ptr<CParameterDataType> loaded = CreateDataType(code);
    if (!loaded)
    {
        throw CArchiveException(CArchiveException::badClass, "unknown data type code");
    }
    // Named so that it lives through the Serialize call below; a temporary would end at once.
    const CArchiveNesting nesting(archive);
    loaded->Serialize(archive);
    // Two simple codes, such as 3 outside and 5 inside, would load without an error, so the
    // repeated code is compared with the first.
    if (loaded->GetTypeCode() != code)
    {
        throw CArchiveException(CArchiveException::badSchema, "data type code repeated differently");
    }
    type = std::move(loaded);
}
