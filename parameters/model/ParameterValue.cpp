/*
 * Keeps one parameter value as raw bytes under a data type and reads or writes them as numbers or
 * text. Description input only stores text, encoding, scaling and format; SetDataType then
 * allocates the bytes and converts the text into them. While a value is in use as a reference,
 * reads and writes go on to its target, and a computed value answers number reads from its math
 * function, so the accessors test those states before they locate a field in the bytes. Writes
 * clear m_typedFromText, the flag that lets SetDataType keep bytes that still match the text.
 */
#include "parameters/model/ParameterValue.h"

#include "core/archive/Archive.h"
#include "core/text/DataConversionHelper.h"
#include "parameters/description/UserMessage.h"
#include "parameters/model/ArchiveNesting.h"
#include "parameters/model/ParameterCondition.h"
#include "parameters/model/ParameterDataType.h"
#include "parameters/model/ParameterEntry.h"
#include "parameters/model/ParameterEnumDataType.h"
#include "parameters/model/ParameterMathFunction.h"
#include "parameters/model/ParameterReference.h"
#include "parameters/model/ParameterStructDataType.h"
#include "parameters/model/ReferenceChain.h"
#include "parameters/model/ScaledConversion.h"
#include "parameters/model/ValueTextConversion.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstring>

using namespace ParameterFormat;

namespace
{
const char kBase64Encoding[] = "base64";
const char kScaledValueEncoding[] = "scaledValue";
}

// Reads the number at the start of the text and ignores what follows it: " +2.5mm" gives 2.5.
// Empty text, text with no leading number and a number outside the range of double all give 0, so
// a caller cannot tell these from a real "0".
double LeadingNumber(const CStdStr& text)
{
    // One digit, as the multipliers and offsets that a description leaves out read ("1", "0").
    if (text.size() == 1 && text[0] >= '0' && text[0] <= '9')
    {
        return text[0] - '0';
    }
    size_t position = 0;
    // The cast matters because std::isspace is defined only for unsigned char values and EOF, and
    // a plain char may be negative.
    while (position < text.size() && std::isspace(static_cast<unsigned char>(text[position])))
    {
        ++position;
    }
    // std::from_chars accepts a minus sign but neither leading blanks nor a plus sign, so both are
    // stepped over by hand.
    if (position < text.size() && text[position] == '+')
    {
        ++position;
    }
    double number = 0.0;
    const char* first = text.c_str() + position;
    if (std::from_chars(first, text.c_str() + text.size(), number).ec != std::errc())
    {
        return 0.0;
    }
    return number;
}

namespace
{
// Presence of an optional part is stored as a 32-bit 1 or 0 in front of it; ReadFlag must read the
// same width or everything after it shifts.
void WriteFlag(CArchive& archive, bool present)
{
    archive << static_cast<int32_t>(present ? 1 : 0);
}

bool ReadFlag(CArchive& archive)
{
    int32_t present = 0;
    archive >> present;
    return present != 0;
}
}

// The first test is a range check, so it relies on the codes from kInt8 to kFloat being contiguous
// and numeric; a new code placed between them would become scaled as well. Structures and codes
// not named here end up hexadecimal.
int32_t DefaultFormatOfType(int32_t typeCode)
{
    if (typeCode >= ParameterTypeCode::kInt8 && typeCode <= ParameterTypeCode::kFloat)
    {
        return kScaled;
    }
    switch (typeCode)
    {
    case ParameterTypeCode::kString:
        return kText;
    case ParameterTypeCode::kArray:
        return kDecimal;
    case ParameterTypeCode::kEnumeration:
    case ParameterTypeCode::kBoolean:
        return kLabel;
    default:
        return kHexadecimal;
    }
}

// Where one field lies in the bytes: a start byte, a bit offset from that byte and a width in
// bits. The type pointer is borrowed from the value's data type, so a field is good only until
// that type is replaced. LocateField relies on the zero defaults for a whole value.
struct CParameterValue::SField
{
    const CParameterDataType* type = nullptr;
    size_t byteIndex = 0;
    int bitOffset = 0;
    uint32_t width = 0;
};

CParameterValue::CParameterValue() = default;

CParameterValue::CParameterValue(const CParameterValue& other)
{
    CopyFrom(other);
}

CParameterValue& CParameterValue::operator=(const CParameterValue& other)
{
    return CopyFrom(other);
}

CParameterValue::~CParameterValue() = default;

// Returns the value to its untyped start. Setting the format back to kUnset also lets
// SetDisplayFormat and InitFormat choose again, as both leave a format alone once it is set.
int CParameterValue::Reset()
{
    m_typedFromText = false;
    m_dataType.reset();
    m_data.clear();
    m_reference.reset();
    m_mathFunction.reset();
    m_userMessage.reset();
    m_multiplier = 1.0;
    m_offset = 0.0;
    m_decimals = 0;
    m_valueText.clear();
    m_encoding.clear();
    m_enumEntryIDRef.clear();
    m_format = kUnset;
    m_conditionalSupportIDRef.clear();
    m_conditionalSupport.reset();
    return 1;
}

// Deep copy: type, math function, user message and conditional support are cloned, so later
// changes to one value do not reach the other. The cloned type is held by this value alone until
// SetDataType swaps it for a shared one.
CParameterValue& CParameterValue::CopyFrom(const CParameterValue& other)
{
    // Without this test a self-copy would lose everything, because Reset runs before the first
    // field is read.
    if (&other == this)
    {
        return *this;
    }
    Reset();
    if (other.m_dataType)
    {
        m_dataType.reset(other.m_dataType->Clone());
    }
    m_data = other.m_data;
    if (other.m_reference)
    {
        m_reference.emplace();
        m_reference->CopyFrom(*other.m_reference);
    }
    if (other.m_mathFunction)
    {
        m_mathFunction.reset(other.m_mathFunction->Clone());
    }
    m_multiplier = other.m_multiplier;
    m_offset = other.m_offset;
    m_decimals = other.m_decimals;
    SetUserMessage(other.m_userMessage.get());
    m_valueText = other.m_valueText;
    m_encoding = other.m_encoding;
    m_enumEntryIDRef = other.m_enumEntryIDRef;
    m_format = other.m_format;
    m_conditionalSupportIDRef = other.m_conditionalSupportIDRef;
    if (other.m_conditionalSupport)
    {
        m_conditionalSupport.reset(other.m_conditionalSupport->Clone());
    }
    // The copied bytes come from the copied text under an equal type as much as the other's do.
    m_typedFromText = other.m_typedFromText;
    return *this;
}

// A support with an empty unique ID counts as none. The clone is made before reset deletes the old
// object, so passing the value's own support works.
void CParameterValue::SetConditionalSupport(const CParameterConditionalSupport* support)
{
    m_conditionalSupport.reset(support != nullptr && !support->GetUniqueID().empty() ? support->Clone() : nullptr);
}

void CParameterValue::SetUserMessage(const CUserMessage* message)
{
    m_userMessage.reset(message != nullptr ? message->Clone() : nullptr);
}

// Joins the element texts in order with no separator; without a message the result is empty.
CStdStr CParameterValue::GetUserMessageText() const
{
    CStdStr text;
    if (m_userMessage)
    {
        for (const auto& element : m_userMessage->Elements())
        {
            text += element->GetText();
        }
    }
    return text;
}

// The caller owns the returned copy.
CParameterValue* CParameterValue::Clone(const CParameterValue& other)
{
    auto* clone = new CParameterValue();
    clone->CopyFrom(other);
    return clone;
}

// Storing and loading must keep the same order of fields, since the archive holds no names, only
// presence flags and a byte count. m_typedFromText is not archived: it is false after loading, so
// the next SetDataType converts the text again instead of trusting the loaded bytes to match it.
void CParameterValue::Serialize(CArchive& archive)
{
    if (archive.IsStoring())
    {
        SerializeOptionalDataType(archive, m_dataType);
        archive << static_cast<uint32_t>(m_data.size());
        archive.Write(Bytes(), m_data.size());
        WriteFlag(archive, m_reference.has_value());
        if (m_reference)
        {
            m_reference->Serialize(archive);
        }
        WriteFlag(archive, m_mathFunction != nullptr);
        if (m_mathFunction)
        {
            m_mathFunction->Serialize(archive);
        }
        archive << m_multiplier << m_offset << m_decimals;
        WriteFlag(archive, m_userMessage != nullptr);
        if (m_userMessage)
        {
            m_userMessage->Serialize(archive);
        }
        archive << m_valueText << m_encoding << m_enumEntryIDRef << m_format;
        WriteFlag(archive, m_conditionalSupport != nullptr);
        if (m_conditionalSupport)
        {
            m_conditionalSupport->Serialize(archive);
        }
        archive << m_conditionalSupportIDRef;
        return;
    }
    Reset();
    try
    {
        SerializeOptionalDataType(archive, m_dataType);
        uint32_t size = 0;
        archive >> size;
        // The stored count is checked against the largest allowed value and against what the
        // archive still holds before resize, so a damaged count fails here instead of causing a
        // large allocation.
        if (size > kMaxValueBytes)
        {
            throw CArchiveException(CArchiveException::badSchema, "value larger than a value may hold");
        }
        archive.EnsureRemaining(size);
        m_data.resize(size);
        archive.Read(Bytes(), size);
        if (ReadFlag(archive))
        {
            m_reference.emplace();
            m_reference->Serialize(archive);
        }
        if (ReadFlag(archive))
        {
            // Each optional object is read into a local first and handed to the member only when
            // complete; if reading throws, the local releases it.
            auto mathFunction = std::make_unique<CParameterMathFunction>();
            mathFunction->Serialize(archive);
            m_mathFunction = std::move(mathFunction);
        }
        archive >> m_multiplier >> m_offset >> m_decimals;
        if (ReadFlag(archive))
        {
            auto message = std::make_unique<CUserMessage>();
            message->Serialize(archive);
            m_userMessage = std::move(message);
        }
        archive >> m_valueText >> m_encoding >> m_enumEntryIDRef >> m_format;
        if (ReadFlag(archive))
        {
            // The support's conditions hold values again.
            const CArchiveNesting nesting(archive);
            auto support = std::make_unique<CParameterConditionalSupport>();
            support->Serialize(archive);
            m_conditionalSupport = std::move(support);
        }
        archive >> m_conditionalSupportIDRef;
    }
    catch (...)
    {
        // A failed load leaves an empty value, not one filled up to the point of failure, and the
        // exception still reaches the caller.
        Reset();
        throw;
    }
}

// --- description input and typing ---

int CParameterValue::SetValueEntry(const CStdStr& valueText, const CStdStr& encoding,
                                   const CParameterReference* reference, const CParameterMathFunction* mathFunction,
                                   const CStdStr& multiplierText, const CStdStr& offsetText)
{
    // Only the description is stored here; the bytes keep their old content until SetDataType
    // runs. Clearing the flag makes that call convert the new text even when the type is equal to
    // the present one.
    m_typedFromText = false;
    // The reference object exists from here on even when none was given, which is why IsReference
    // asks whether it is in use and not just whether it is present. The argument must not be this
    // value's own reference, as emplace destroys that before the copy.
    m_reference.emplace();
    if (reference != nullptr)
    {
        m_reference->CopyFrom(*reference);
    }
    m_mathFunction.reset(mathFunction != nullptr ? mathFunction->Clone() : nullptr);
    m_multiplier = LeadingNumber(multiplierText);
    m_offset = LeadingNumber(offsetText);
    m_decimals = MaxDecimalPlaces(multiplierText, offsetText);
    m_valueText = valueText;
    m_encoding = encoding;
    // The base64 encoding wins over the look of the text: "0x1F" is hexadecimal, "31" and empty
    // text are decimal. The format is now set, so a later SetDisplayFormat returns 0 and
    // InitFormat changes nothing.
    m_format = encoding == kBase64Encoding ? kBase64 : valueText.compare(0, 2, "0x") == 0 ? kHexadecimal : kDecimal;
    return 1;
}

// Replaces the text and drops reference, math function and scaling, but leaves the format, the
// enumeration entry reference and the bytes. A remaining entry reference still takes precedence
// over the new text in SetDataType.
int CParameterValue::SetValueText(const CStdStr& valueText, const CStdStr& encoding)
{
    m_typedFromText = false;
    m_reference.emplace();
    m_mathFunction = std::make_unique<CParameterMathFunction>();
    m_multiplier = 1.0;
    m_offset = 0.0;
    m_decimals = 0;
    m_valueText = valueText;
    m_encoding = encoding;
    return 1;
}

// The format is chosen once: a format already set is kept and 0 returned. Texts other than "hex"
// and "dec" also give 0 and leave it unset, so that InitFormat can still derive one from the type.
int CParameterValue::SetDisplayFormat(const CStdStr& displayFormat)
{
    if (m_format != kUnset)
    {
        return 0;
    }
    if (displayFormat == "hex")
    {
        SetFormat(kHexadecimal);
        return 1;
    }
    if (displayFormat == "dec")
    {
        SetFormat(kDecimal);
        return 1;
    }
    return 0;
}

// Fills in a format only where none is set, in the order base64 encoding, default of the type,
// hexadecimal when there is no type.
int CParameterValue::InitFormat(const CParameterDataType* dataType, const CStdStr&, const CStdStr& encoding)
{
    if (m_format == kUnset)
    {
        m_format = encoding == kBase64Encoding ? kBase64
                   : dataType != nullptr      ? DefaultFormatOfType(dataType->GetTypeCode())
                                              : kHexadecimal;
    }
    return 1;
}

// Gives the value count zero bytes. The old bytes go before the count is checked, so a refused
// count (zero or above kMaxValueBytes) leaves the value empty, and LocateField then fails for it.
int CParameterValue::AllocateData(uint32_t count)
{
    m_typedFromText = false;
    m_data.clear();
    if (count == 0 || count > kMaxValueBytes)
    {
        return 0;
    }
    m_data.assign(count, '\0');
    return 1;
}

// Types the value and fills its bytes from the stored description. When the bytes already come
// from the text under an equal type, the conversion is skipped; a write since then has cleared the
// flag, and in that case the written bytes are replaced by those of the text.
int CParameterValue::SetDataType(const CParameterDataType* dataType)
{
    if (dataType == nullptr)
    {
        return 0;
    }
    // A reference writes its text to its target, which may have changed: only own bytes are kept.
    if (m_typedFromText && m_dataType && !IsReference() && CParameterSimpleDataType::AreEqual(*m_dataType, *dataType))
    {
        // The bytes stay; a type of this value's own (a copy's) gives way to one shared by others.
        if (m_dataType.use_count() == 1)
        {
            m_dataType = ShareDataTypeLike(*dataType);
        }
        return 1;
    }
    m_dataType = ShareDataTypeLike(*dataType);
    InitFormat(m_dataType.get(), m_valueText, m_encoding);
    if (!AllocateData(m_dataType->GetStorageSize(SizeUnit::kBytes)))
    {
        return 0;
    }
    // An enumeration entry reference is preferred to the text. If the conversion fails, the new
    // type and the freshly allocated bytes stay, and 0 is returned.
    const int converted =
        m_enumEntryIDRef.empty() ? SetFromText(m_valueText, m_encoding) : SetFromEnumEntryRef(m_enumEntryIDRef);
    // Must come after the conversion, because the setters it goes through clear the flag. A failed
    // conversion leaves it false, so the next call tries again.
    m_typedFromText = converted != 0 && !IsReference();
    return converted;
}

// The pair 1 and 0 adds no scaling beyond the value's own. Only base64 is passed on as a format;
// for other encodings the conversion gets kUnset, not m_format.
int CParameterValue::SetFromText(const CStdStr& text, const CStdStr& encoding)
{
    return SetScaledText(1.0, 0.0, text, encoding == kBase64Encoding ? kBase64 : kUnset);
}

// The class name is checked before the static_cast, which is valid only for an enumeration type.
// The entry's value is read as a double and written through this value's own scaling; an unknown
// ID or an entry without a readable number gives 0.
int CParameterValue::SetFromEnumEntryRef(const CStdStr& uniqueID)
{
    if (!m_dataType || m_dataType->GetClassName().CompareNoCase("CParameterEnumDataType") != 0)
    {
        return 0;
    }
    const CParameterEnumEntry* entry = static_cast<const CParameterEnumDataType&>(*m_dataType).FindEnumEntry(uniqueID);
    double number = 0.0;
    if (entry == nullptr || !entry->value.GetDouble(&number))
    {
        return 0;
    }
    return SetScaledDouble(1.0, 0.0, number);
}

// --- states and comparison ---

bool CParameterValue::IsReference() const
{
    return m_reference && m_reference->IsInUse();
}

// A math function object may be present with no operation, as after SetValueText or a copy, so its
// presence alone does not make the value computed.
bool CParameterValue::IsComputed() const
{
    return m_mathFunction && m_mathFunction->GetOperation() != CParameterMathFunction::kNone;
}

// Walks from target to target to the first value that is not a reference, which is this value
// itself when it is none. The result is null when a target is unresolved or a link is refused;
// otherwise it is borrowed from its owner.
const CParameterValue* CParameterValue::FollowReferences() const
{
    const CParameterValue* value = this;
    std::vector<std::unique_ptr<CReferenceChain>> chain;
    while (value->IsReference())
    {
        const CParameterReference& reference = *value->m_reference;
        // The links are kept in the vector until the method returns, so each IsAllowed is asked
        // while the earlier links of the same walk still exist.
        chain.push_back(std::make_unique<CReferenceChain>(reference.GetUniqueIDRef()));
        if (!chain.back()->IsAllowed() || reference.GetTarget() == nullptr)
        {
            return nullptr;
        }
        value = &reference.GetTarget()->GetValue();
    }
    return value;
}

// Compares what both sides lead to, not types, texts or scaling. A computed value on this side is
// compared as an exact double with the other's number; otherwise the bytes must match. The sides
// are not interchangeable: with a computed value only on the other side, HasSameData answers 0.
int CParameterValue::IsEqual(const CParameterValue& other) const
{
    const CParameterValue* reached = FollowReferences();
    if (reached == nullptr)
    {
        return 0;
    }
    if (reached->IsComputed())
    {
        double mine = 0.0;
        double theirs = 0.0;
        return reached->m_mathFunction->EvaluateDouble(1.0, 0.0, &mine) && other.GetDouble(&theirs) && mine == theirs
                   ? 1
                   : 0;
    }
    return other.HasSameData(reached->GetData(), reached->GetDataSize());
}

int CParameterValue::HasSameData(const uint8_t* bytes, uint32_t count) const
{
    const CParameterValue* reached = FollowReferences();
    if (reached == nullptr || reached->IsComputed() || reached->GetDataSize() != count)
    {
        return 0;
    }
    // Two empty values are equal, and testing count first keeps memcmp away from a null pointer in
    // that case.
    return count == 0 || (bytes != nullptr && std::memcmp(reached->Bytes(), bytes, count) == 0) ? 1 : 0;
}

// --- fields and scaling ---

bool CParameterValue::LocateField(const CStdStr& memberID, SField* field) const
{
    // Expects a freshly constructed field: for an empty member ID only type and width are filled
    // in, and the zero defaults place it at the start. Members exist only in a structure type,
    // whose type code is checked before the cast.
    if (!m_dataType || m_data.empty())
    {
        return false;
    }
    if (memberID.empty())
    {
        field->type = m_dataType.get();
        field->width = m_dataType->GetSize(SizeUnit::kBits);
    }
    else
    {
        if (m_dataType->GetTypeCode() != ParameterTypeCode::kStructure)
        {
            return false;
        }
        const auto& structure = static_cast<const CParameterStructDataType&>(*m_dataType);
        const CParameterStructVariable* member = structure.FindVariable(memberID);
        if (member == nullptr ||
            !structure.FindMemberPosition(memberID, &field->byteIndex, &field->bitOffset, &field->width))
        {
            return false;
        }
        field->type = member->GetDataType();
    }
    // The field must lie inside the bytes.
    const uint64_t end = uint64_t{field->byteIndex} * 8 + static_cast<uint64_t>(field->bitOffset) + field->width;
    // With byte index 2, bit offset 4 and width 12 the end is 16 + 4 + 12 = 32, which just fits
    // four bytes; width 13 would be refused. The readers and writers are handed a bare pointer, so
    // this is where the range is checked. A zero width is refused too.
    return field->type != nullptr && field->width != 0 && end <= uint64_t{m_data.size()} * 8;
}

bool CParameterValue::IsScaledValueEncoding() const
{
    return m_encoding == kScaledValueEncoding;
}

// Merges the value's own scaling with the caller's, own first: a * (m_multiplier * raw + m_offset)
// + b. With multiplier 0.5, offset 10, a 4 and b 3 the pair is 2 and 43, so raw 100 gives 243, the
// same as 4 * 60 + 3. Under the scaledValue encoding neither scaling counts and the pair is 1 and
// 0.
void CParameterValue::ReadScalingPair(double a, double b, double* factor, double* offset) const
{
    if (IsScaledValueEncoding())
    {
        *factor = 1.0;
        *offset = 0.0;
        return;
    }
    *factor = a * m_multiplier;
    *offset = a * m_offset + b;
}

// The same factor as in ReadScalingPair, but the offset is divided by it and so counts in stored
// units. With multiplier 0.5, offset 10, a 4 and b 3 it is 20 + 1.5 = 21.5, which is 43 / 2; then
// 243 / 2 - 21.5 leads back to raw 100. The two methods must change together.
void CParameterValue::WriteScalingPair(double a, double b, double* factor, double* offset) const
{
    if (IsScaledValueEncoding())
    {
        *factor = 1.0;
        *offset = 0.0;
        return;
    }
    *factor = m_multiplier * a;
    *offset = m_offset / m_multiplier + b / (m_multiplier * a);
}

// --- texts ---

const CParameterDataType* CParameterValue::GetMemberDataType(const CStdStr& memberID) const
{
    // An empty ID means the whole value. An ID on a value that is untyped or no structure, or an
    // unknown member, gives null; references are not followed.
    if (memberID.empty())
    {
        return m_dataType.get();
    }
    if (!m_dataType || m_dataType->GetTypeCode() != ParameterTypeCode::kStructure)
    {
        return nullptr;
    }
    const CParameterStructVariable* member =
        static_cast<const CParameterStructDataType&>(*m_dataType).FindVariable(memberID);
    return member != nullptr ? member->GetDataType() : nullptr;
}

// Hands over the value's own multiplier and offset directly, while FormatScaledText goes through
// ReadScalingPair and so drops them under the scaledValue encoding.
int CParameterValue::GetText(CStdStr* text, int format) const
{
    return FormatWithPair(m_multiplier, m_offset, m_decimals, text, format);
}

// The larger number of decimals wins: 1 asked for and 3 of the value's own give 3.
int CParameterValue::FormatScaledText(double a, double b, uint32_t decimals, CStdStr* text, int format) const
{
    double factor = 0.0;
    double offset = 0.0;
    ReadScalingPair(a, b, &factor, &offset);
    return FormatWithPair(factor, offset, std::max(decimals, m_decimals), text, format);
}

// The format is settled before a reference is followed, so the target's text appears in the format
// of the value that was asked. The structure test comes last and overrides even a format the
// caller named. A computed value has no text here and gives 0.
int CParameterValue::FormatWithPair(double factor, double offset, uint32_t decimals, CStdStr* text, int format) const
{
    if (text == nullptr)
    {
        return 0;
    }
    if (format == kOwn)
    {
        format = m_format;
    }
    if (m_dataType && m_dataType->GetTypeCode() == ParameterTypeCode::kStructure)
    {
        format = kHexadecimal;
    }
    if (IsReference())
    {
        return m_reference->FormatScaledText(factor, offset, decimals, text, format);
    }
    SField field;
    if (IsComputed() || !LocateField(CStdStr(), &field))
    {
        return 0;
    }
    return ReadTypeAsText(*this, field.type, Bytes(), 0, field.width, factor, offset, decimals, text, format);
}

// The member format is looked up before following a reference, so the settled format travels down
// the recursion. Members are read with factor 1 and offset 0: the scaling of the whole value does
// not apply to them.
int CParameterValue::GetMemberText(const CStdStr& memberID, CStdStr* text, int format) const
{
    if (text == nullptr)
    {
        return 0;
    }
    format = GetMemberFormat(memberID, format);
    return ReadMember(memberID, [&](const CParameterValue* target, const SField* field) {
        return target != nullptr ? target->GetMemberText(memberID, text, format)
                                 : ReadTypeAsText(*this, field->type, Bytes() + field->byteIndex,
                                                  field->bitOffset, field->width, 1.0, 0.0, 0, text, format);
    });
}

// --- members ---

template <class Read>
int CParameterValue::ReadMember(const CStdStr& memberID, Read read) const
{
    // Common path of the member readers. The callback gets either the target value, on which it
    // repeats the same call, or a located field of this value, with the other pointer null. The
    // link lives until the callback returns, so it is in place while the target follows its own
    // reference. The field is local and must not be kept.
    if (IsReference())
    {
        const CReferenceChain link(m_reference->GetUniqueIDRef());
        const CParameterEntry* target = m_reference->GetTarget();
        return target != nullptr && link.IsAllowed() ? read(&target->GetValue(), nullptr) : 0;
    }
    SField field;
    if (IsComputed() || !LocateField(memberID, &field))
    {
        return 0;
    }
    return read(nullptr, &field);
}

template <class Write>
int CParameterValue::WriteMember(const CStdStr& memberID, Write write)
{
    // Cleared before the write is attempted, so even a failed write makes the next SetDataType
    // convert the text again.
    m_typedFromText = false;
    if (IsReference())
    {
        const CReferenceChain link(m_reference->GetUniqueIDRef());
        CParameterEntry* target = m_reference->GetTarget();
        // The member must exist in the target before anything is written, since it is also the one
        // whose observers are told below.
        CParameterStructVariable* member = target != nullptr ? target->FindStructMember(memberID) : nullptr;
        if (member == nullptr || !link.IsAllowed())
        {
            return 0;
        }
        // The old state is kept as a full copy, because the write changes the target in place and
        // a notification is due only when the content differs afterwards.
        CParameterValue kept;
        kept.CopyFrom(target->GetValue());
        if (!write(&target->GetValue(), nullptr))
        {
            return 0;
        }
        // Writing the value already held succeeds without notifying. Only this reference path
        // tells observers; a write to the value's own bytes returns without doing so.
        if (!target->GetValue().IsEqual(kept))
        {
            target->NotifyObservers();
            member->NotifyObservers(target);
        }
        return 1;
    }
    SField field;
    if (!LocateField(memberID, &field))
    {
        return 0;
    }
    return write(nullptr, &field);
}

// The three number readers differ only in the conversion they call; each passes 1 and 0, so a
// member's number is its unscaled content.
int CParameterValue::GetMemberDouble(const CStdStr& memberID, double* number) const
{
    return ReadMember(memberID, [&](const CParameterValue* target, const SField* field) {
        return target != nullptr ? target->GetMemberDouble(memberID, number)
                                 : ReadTypeAsDouble(field->type, Bytes() + field->byteIndex, field->bitOffset,
                                                    field->width, 1.0, 0.0, number);
    });
}

int CParameterValue::GetMemberInt64(const CStdStr& memberID, int64_t* number) const
{
    return ReadMember(memberID, [&](const CParameterValue* target, const SField* field) {
        return target != nullptr ? target->GetMemberInt64(memberID, number)
                                 : ReadTypeAsInt64(field->type, Bytes() + field->byteIndex, field->bitOffset,
                                                   field->width, 1.0, 0.0, number);
    });
}

int CParameterValue::GetMemberUInt64(const CStdStr& memberID, uint64_t* number) const
{
    return ReadMember(memberID, [&](const CParameterValue* target, const SField* field) {
        return target != nullptr ? target->GetMemberUInt64(memberID, number)
                                 : ReadTypeAsUInt64(field->type, Bytes() + field->byteIndex, field->bitOffset,
                                                    field->width, 1.0, 0.0, number);
    });
}

int CParameterValue::SetMemberDouble(const CStdStr& memberID, double number)
{
    return WriteMember(memberID, [&](CParameterValue* target, const SField* field) {
        return target != nullptr ? target->SetMemberDouble(memberID, number)
                                 : WriteDoubleAsType(field->type, Bytes() + field->byteIndex, field->bitOffset,
                                                     field->width, 1.0, 0.0, number);
    });
}

int CParameterValue::SetMemberInt64(const CStdStr& memberID, int64_t number)
{
    return WriteMember(memberID, [&](CParameterValue* target, const SField* field) {
        return target != nullptr ? target->SetMemberInt64(memberID, number)
                                 : WriteInt64AsType(field->type, Bytes() + field->byteIndex, field->bitOffset,
                                                    field->width, 1.0, 0.0, number);
    });
}

int CParameterValue::SetMemberUInt64(const CStdStr& memberID, uint64_t number)
{
    return WriteMember(memberID, [&](CParameterValue* target, const SField* field) {
        return target != nullptr ? target->SetMemberUInt64(memberID, number)
                                 : WriteUInt64AsType(field->type, Bytes() + field->byteIndex, field->bitOffset,
                                                     field->width, 1.0, 0.0, number);
    });
}

// The format goes to the conversion as given; unlike GetMemberText, this does not first settle
// kOwn through GetMemberFormat.
int CParameterValue::SetMemberText(const CStdStr& memberID, const CStdStr& text, int format)
{
    return WriteMember(memberID, [&](CParameterValue* target, const SField* field) {
        return target != nullptr ? target->SetMemberText(memberID, text, format)
                                 : WriteTextAsType(*this, field->type, Bytes() + field->byteIndex,
                                                   field->bitOffset, field->width, 1.0, 0.0, text, format);
    });
}

// --- whole-value numbers ---

int CParameterValue::GetDouble(double* number) const
{
    // The value's own pair is passed on whatever the encoding; GetScaledDouble uses
    // ReadScalingPair instead, which yields 1 and 0 for scaledValue. The integer versions below
    // follow the same three steps.
    if (IsReference())
    {
        return m_reference->GetScaledDouble(m_multiplier, m_offset, number);
    }
    if (IsComputed())
    {
        // The result of a math function is taken as it is: the value's own multiplier and offset
        // are not applied.
        return m_mathFunction->EvaluateDouble(1.0, 0.0, number);
    }
    SField field;
    return LocateField(CStdStr(), &field) &&
           ReadTypeAsDouble(field.type, Bytes(), 0, field.width, m_multiplier, m_offset, number);
}

int CParameterValue::GetInt64(int64_t* number) const
{
    if (IsReference())
    {
        return m_reference->GetScaledInt64(m_multiplier, m_offset, number);
    }
    if (IsComputed())
    {
        return m_mathFunction->EvaluateInt64(1.0, 0.0, number);
    }
    SField field;
    return LocateField(CStdStr(), &field) &&
           ReadTypeAsInt64(field.type, Bytes(), 0, field.width, m_multiplier, m_offset, number);
}

int CParameterValue::GetUInt64(uint64_t* number) const
{
    if (IsReference())
    {
        return m_reference->GetScaledUInt64(m_multiplier, m_offset, number);
    }
    if (IsComputed())
    {
        return m_mathFunction->EvaluateUInt64(1.0, 0.0, number);
    }
    SField field;
    return LocateField(CStdStr(), &field) &&
           ReadTypeAsUInt64(field.type, Bytes(), 0, field.width, m_multiplier, m_offset, number);
}

int CParameterValue::GetScaledDouble(double a, double b, double* number) const
{
    double factor = 0.0;
    double offset = 0.0;
    ReadScalingPair(a, b, &factor, &offset);
    if (IsReference())
    {
        return m_reference->GetScaledDouble(factor, offset, number);
    }
    if (IsComputed())
    {
        // The function gets the caller's a and b, not the merged pair, so the value's own scaling
        // stays out here as well.
        return m_mathFunction->EvaluateDouble(a, b, number);
    }
    SField field;
    return LocateField(CStdStr(), &field) &&
           ReadTypeAsDouble(field.type, Bytes(), 0, field.width, factor, offset, number);
}

int CParameterValue::GetScaledInt64(double a, double b, int64_t* number) const
{
    double factor = 0.0;
    double offset = 0.0;
    ReadScalingPair(a, b, &factor, &offset);
    if (IsReference())
    {
        return m_reference->GetScaledInt64(factor, offset, number);
    }
    if (IsComputed())
    {
        return m_mathFunction->EvaluateInt64(a, b, number);
    }
    SField field;
    return LocateField(CStdStr(), &field) &&
           ReadTypeAsInt64(field.type, Bytes(), 0, field.width, factor, offset, number);
}

int CParameterValue::GetScaledUInt64(double a, double b, uint64_t* number) const
{
    double factor = 0.0;
    double offset = 0.0;
    ReadScalingPair(a, b, &factor, &offset);
    if (IsReference())
    {
        return m_reference->GetScaledUInt64(factor, offset, number);
    }
    if (IsComputed())
    {
        return m_mathFunction->EvaluateUInt64(a, b, number);
    }
    SField field;
    return LocateField(CStdStr(), &field) &&
           ReadTypeAsUInt64(field.type, Bytes(), 0, field.width, factor, offset, number);
}

// The write counterpart of GetScaledDouble, and the pattern for the integer and text setters. It
// returns 0 when the value has no type or no bytes, and it tells no observers itself.
int CParameterValue::SetScaledDouble(double a, double b, double number)
{
    m_typedFromText = false;
    double factor = 0.0;
    double offset = 0.0;
    if (IsReference())
    {
        // A reference is given the pair in the read form, with the offset not divided by the
        // factor. The write form is made only where this value's own bytes are the destination.
        ReadScalingPair(a, b, &factor, &offset);
        return m_reference->SetScaledDouble(factor, offset, number);
    }
    WriteScalingPair(a, b, &factor, &offset);
    SField field;
    return LocateField(CStdStr(), &field) &&
           WriteDoubleAsType(field.type, Bytes(), 0, field.width, factor, offset, number);
}

int CParameterValue::SetScaledInt64(double a, double b, int64_t number)
{
    m_typedFromText = false;
    double factor = 0.0;
    double offset = 0.0;
    if (IsReference())
    {
        ReadScalingPair(a, b, &factor, &offset);
        return m_reference->SetScaledInt64(factor, offset, number);
    }
    WriteScalingPair(a, b, &factor, &offset);
    SField field;
    return LocateField(CStdStr(), &field) &&
           WriteInt64AsType(field.type, Bytes(), 0, field.width, factor, offset, number);
}

int CParameterValue::SetScaledUInt64(double a, double b, uint64_t number)
{
    m_typedFromText = false;
    double factor = 0.0;
    double offset = 0.0;
    if (IsReference())
    {
        ReadScalingPair(a, b, &factor, &offset);
        return m_reference->SetScaledUInt64(factor, offset, number);
    }
    WriteScalingPair(a, b, &factor, &offset);
    SField field;
    return LocateField(CStdStr(), &field) &&
           WriteUInt64AsType(field.type, Bytes(), 0, field.width, factor, offset, number);
}

int CParameterValue::SetScaledText(double a, double b, const CStdStr& text, int format)
{
    m_typedFromText = false;
    double factor = 0.0;
    double offset = 0.0;
    if (IsReference())
    {
        ReadScalingPair(a, b, &factor, &offset);
        return m_reference->SetScaledText(factor, offset, text, format);
    }
    WriteScalingPair(a, b, &factor, &offset);
    SField field;
    return LocateField(CStdStr(), &field) &&
           WriteTextAsType(*this, field.type, Bytes(), 0, field.width, factor, offset, text, format);
}

// --- raw bytes and helpers ---

int CParameterValue::SetRawData(const uint8_t* bytes, uint32_t count)
{
    // Writes bytes without scaling or conversion. A reference passes them to its target and, as in
    // WriteMember, notifies the target's observers only when its content has changed.
    m_typedFromText = false;
    if (IsReference())
    {
        const CReferenceChain link(m_reference->GetUniqueIDRef());
        CParameterEntry* target = m_reference->GetTarget();
        if (target == nullptr || !link.IsAllowed())
        {
            return 0;
        }
        CParameterValue kept;
        kept.CopyFrom(target->GetValue());
        if (!target->GetValue().SetRawData(bytes, count))
        {
            return 0;
        }
        if (!target->GetValue().IsEqual(kept))
        {
            target->NotifyObservers();
        }
        return 1;
    }
    // The count must equal the allocated size exactly; shorter data is not padded and longer data
    // is not cut. An untyped value has no bytes and so refuses all input.
    if (bytes == nullptr || count == 0 || m_data.empty() || m_data.size() != count)
    {
        return 0;
    }
    std::memcpy(Bytes(), bytes, count);
    return 1;
}

// Copies the bytes at the end of the other value's references into this one. Only the sizes have
// to match, as SetRawData demands; the types are not compared.
int CParameterValue::CopyDataFromReference(const CParameterValue& other)
{
    const CParameterValue* source = other.FollowReferences();
    if (source == nullptr || source->GetData() == nullptr)
    {
        return 0;
    }
    // A copy, so that a value that is its own source is safe.
    const std::string bytes = source->m_data;
    return SetRawData(reinterpret_cast<const uint8_t*>(bytes.data()), static_cast<uint32_t>(bytes.size()));
}

// Converts the other value's description, not its current bytes, into this value's type and
// scaling. This value's own text stays as it was, so a later SetDataType returns to it. The bytes
// are zeroed first, so a failed conversion does not leave the old content behind.
int CParameterValue::AssignConverted(const CParameterValue& other)
{
    if (m_format == kUnset)
    {
        InitFormat(m_dataType.get(), other.m_valueText, other.m_encoding);
    }
    if (!m_dataType || !AllocateData(m_dataType->GetStorageSize(SizeUnit::kBytes)))
    {
        return 0;
    }
    if (!other.m_enumEntryIDRef.empty())
    {
        return SetFromEnumEntryRef(other.m_enumEntryIDRef);
    }
    return SetFromText(other.m_valueText, other.m_encoding);
}

// Appends to the list without clearing it. The pointers lead into this value and become invalid
// when it is reset, copied over or destroyed. The value's own reference is listed even when it is
// not in use, because only its presence is tested.
int CParameterValue::CollectReferences(std::vector<CParameterReference*>* references)
{
    if (references == nullptr)
    {
        return 0;
    }
    if (m_reference)
    {
        references->push_back(&*m_reference);
    }
    if (m_mathFunction)
    {
        for (const auto& argument : m_mathFunction->GetArguments())
        {
            argument->CollectReferences(references);
        }
    }
    if (m_userMessage)
    {
        for (const auto& element : m_userMessage->Elements())
        {
            element->CollectReferences(*references);
        }
    }
    return 1;
}

int CParameterValue::AddScaledTextToList(double a, double b, uint32_t decimals, std::vector<CStdStr>* texts,
                                         int format) const
{
    CStdStr text;
    if (texts == nullptr || !FormatScaledText(a, b, decimals, &text, format))
    {
        return 0;
    }
    // A text already in the list is not added twice, yet the call still returns 1; 0 means there
    // was no list or no text could be made.
    if (std::find(texts->begin(), texts->end(), text) == texts->end())
    {
        texts->push_back(text);
    }
    return 1;
}

// Settles kOwn for a member from this value's own type: first the member's display format, then
// labels for an enumeration member, then the format of the whole value. A format the caller named
// is returned untouched.
int CParameterValue::GetMemberFormat(const CStdStr& memberID, int format) const
{
    if (format != kOwn)
    {
        return format;
    }
    if (m_dataType && m_dataType->GetTypeCode() == ParameterTypeCode::kStructure)
    {
        const CParameterStructVariable* member =
            static_cast<const CParameterStructDataType&>(*m_dataType).FindVariable(memberID);
        if (member != nullptr)
        {
            const int32_t memberFormat = member->GetDisplayFormat();
            if (memberFormat != kUnset && memberFormat != kOwn)
            {
                return memberFormat;
            }
            // Only an unset member format falls back to labels. An enumeration member whose format
            // is kOwn takes the format of the whole value instead.
            if (memberFormat == kUnset && member->GetDataType() != nullptr &&
                member->GetDataType()->GetTypeCode() == ParameterTypeCode::kEnumeration)
            {
                return kLabel;
            }
        }
    }
    return m_format;
}
