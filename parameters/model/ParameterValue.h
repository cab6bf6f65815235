// CParameterValue: one value of any parameter data type as a description states it (a literal
// text with its encoding and scaling, a reference to another parameter or a computing math
// function) and, once it has its data type, the raw bytes in that type's layout. It turns the
// bytes into text and numbers and back, scaled as number = a * (multiplier * raw + offset) + b.
// A default value may carry a conditional support that says when it is in force. User messages of
// values are not held yet: an archive that carries one is refused.
#pragma once

#include "core/text/StdStr.h"

#include "parameters/model/ParameterReference.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class CArchive;
class CParameterConditionalSupport;
class CParameterDataType;
class CParameterMathFunction;
class CUserMessage;

// Format codes of values and structure members.
namespace ParameterFormat
{
constexpr int32_t kUnset = 0;
constexpr int32_t kOwn = 1;  // argument only: the value's own format
constexpr int32_t kDecimal = 2;
constexpr int32_t kHexadecimal = 3;
constexpr int32_t kScaled = 4;
constexpr int32_t kText = 5;
constexpr int32_t kLabel = 6;
constexpr int32_t kBase64 = 7;
}

// The longest leading decimal number of the text in the "C" notation (blanks and a '+' skipped),
// 0.0 without one; the locale plays no part.
double LeadingNumber(const CStdStr& text);

// The default display format of a type code.
int32_t DefaultFormatOfType(int32_t typeCode);

class CParameterValue
{
public:
    CParameterValue();
    // Deep copies (CopyFrom).
    CParameterValue(const CParameterValue& other);
    CParameterValue& operator=(const CParameterValue& other);
    virtual ~CParameterValue();

    int Reset();
    CParameterValue& CopyFrom(const CParameterValue& other);
    static CParameterValue* Clone(const CParameterValue& other);
    // Loading first resets; a malformed archive throws CArchiveException and leaves the value reset.
    void Serialize(CArchive& archive);

    // --- description input and typing ---
    int SetValueEntry(const CStdStr& valueText, const CStdStr& encoding, const CParameterReference* reference,
                      const CParameterMathFunction* mathFunction, const CStdStr& multiplierText,
                      const CStdStr& offsetText);
    int SetValueText(const CStdStr& valueText, const CStdStr& encoding);
    int SetDataType(const CParameterDataType* dataType);
    int SetDisplayFormat(const CStdStr& displayFormat);
    int InitFormat(const CParameterDataType* dataType, const CStdStr& valueText, const CStdStr& encoding);
    int SetFromText(const CStdStr& text, const CStdStr& encoding);
    int SetFromEnumEntryRef(const CStdStr& uniqueID);
    // A zero-filled buffer of that many bytes; 0 bytes or more than a value may hold answer 0.
    int AllocateData(uint32_t count);

    // --- comparison ---
    int IsEqual(const CParameterValue& other) const;
    int HasSameData(const uint8_t* bytes, uint32_t count) const;

    // --- texts ---
    const CParameterDataType* GetMemberDataType(const CStdStr& memberID) const;
    int GetText(CStdStr* text, int format) const;
    int FormatScaledText(double a, double b, uint32_t decimals, CStdStr* text, int format) const;
    int GetMemberText(const CStdStr& memberID, CStdStr* text, int format) const;

    // --- numbers ---
    int GetDouble(double* number) const;
    int GetInt64(int64_t* number) const;
    int GetUInt64(uint64_t* number) const;
    int GetScaledDouble(double a, double b, double* number) const;
    int GetScaledInt64(double a, double b, int64_t* number) const;
    int GetScaledUInt64(double a, double b, uint64_t* number) const;
    int GetMemberDouble(const CStdStr& memberID, double* number) const;
    int GetMemberInt64(const CStdStr& memberID, int64_t* number) const;
    int GetMemberUInt64(const CStdStr& memberID, uint64_t* number) const;
    int SetScaledDouble(double a, double b, double number);
    int SetScaledInt64(double a, double b, int64_t number);
    int SetScaledUInt64(double a, double b, uint64_t number);
    int SetMemberDouble(const CStdStr& memberID, double number);
    int SetMemberInt64(const CStdStr& memberID, int64_t number);
    int SetMemberUInt64(const CStdStr& memberID, uint64_t number);
    int SetScaledText(double a, double b, const CStdStr& text, int format);
    int SetMemberText(const CStdStr& memberID, const CStdStr& text, int format);

    // --- raw bytes and helpers ---
    int SetRawData(const uint8_t* bytes, uint32_t count);
    int CopyDataFromReference(const CParameterValue& other);
    int AssignConverted(const CParameterValue& other);
    int CollectReferences(std::vector<CParameterReference*>* references);
    int AddScaledTextToList(double a, double b, uint32_t decimals, std::vector<CStdStr>* texts, int format) const;
    int GetMemberFormat(const CStdStr& memberID, int format) const;

    // The value that holds the bytes, following references from entry to entry; null when a link
    // is unresolved, the chain is longer than 16 links or closes a cycle (logged).
    const CParameterValue* FollowReferences() const;

    // --- states and fields ---
    bool IsReference() const;
    bool IsComputed() const;
    const CParameterDataType* GetDataType() const { return m_dataType.get(); }
    const uint8_t* GetData() const { return m_data.empty() ? nullptr : Bytes(); }
    uint32_t GetDataSize() const { return static_cast<uint32_t>(m_data.size()); }
    CParameterReference* GetReference() const { return m_reference ? &*m_reference : nullptr; }
    CParameterMathFunction* GetMathFunction() const { return m_mathFunction.get(); }
    double GetMultiplier() const { return m_multiplier; }
    double GetOffset() const { return m_offset; }
    uint32_t GetDecimals() const { return m_decimals; }
    const CStdStr& GetValueText() const { return m_valueText; }
    const CStdStr& GetEncoding() const { return m_encoding; }
    const CStdStr& GetEnumEntryIDRef() const { return m_enumEntryIDRef; }
    void SetEnumEntryIDRef(const CStdStr& uniqueID)
    {
        m_enumEntryIDRef = uniqueID;
        m_typedFromText = false;
    }
    int32_t GetFormat() const { return m_format; }
    void SetFormat(int32_t format)
    {
        m_typedFromText = m_typedFromText && format == m_format;
        m_format = format;
    }
    const CStdStr& GetConditionalSupportIDRef() const { return m_conditionalSupportIDRef; }
    void SetConditionalSupportIDRef(const CStdStr& uniqueID) { m_conditionalSupportIDRef = uniqueID; }
    CParameterConditionalSupport* GetConditionalSupport() const { return m_conditionalSupport.get(); }
    // Keeps a copy of the support (null or one without uniqueID: none).
    void SetConditionalSupport(const CParameterConditionalSupport* support);
    CUserMessage* GetUserMessage() const { return m_userMessage.get(); }
    // Keeps a copy of the message (null: none).
    void SetUserMessage(const CUserMessage* message);
    // The texts of the user message's elements joined; empty without one.
    CStdStr GetUserMessageText() const;

private:
    struct SField;
    bool LocateField(const CStdStr& memberID, SField* field) const;
    bool IsScaledValueEncoding() const;
    // (F, O) of the caller-scaled reads, number = raw * F + O; also the read-sense pair handed to a
    // reference, which inverts it for writes.
    void ReadScalingPair(double a, double b, double* factor, double* offset) const;
    // (F, O) of the caller-scaled writes of the own bytes, raw = number / F - O.
    void WriteScalingPair(double a, double b, double* factor, double* offset) const;
    int FormatWithPair(double factor, double offset, uint32_t decimals, CStdStr* text, int format) const;
    template <class Read>
    int ReadMember(const CStdStr& memberID, Read read) const;
    template <class Write>
    int WriteMember(const CStdStr& memberID, Write write);
    const uint8_t* Bytes() const { return reinterpret_cast<const uint8_t*>(m_data.data()); }
    uint8_t* Bytes() { return reinterpret_cast<uint8_t*>(m_data.data()); }

    // Shared with the values typed alike (a copy of the value has its own); never changed through
    // a value.
    std::shared_ptr<CParameterDataType> m_dataType;
    // The raw bytes, kept in a string for its inline room: the bytes of a number need no heap.
    std::string m_data;
    // Held inside the value, as nearly every value has one; mutable, so that a value read as const
    // still hands out its reference for resolving.
    mutable std::optional<CParameterReference> m_reference;
    std::unique_ptr<CParameterMathFunction> m_mathFunction;
    std::unique_ptr<CUserMessage> m_userMessage;
    double m_multiplier = 1.0;
    double m_offset = 0.0;
    uint32_t m_decimals = 0;
    CStdStr m_valueText;
    CStdStr m_encoding;
    CStdStr m_enumEntryIDRef;
    int32_t m_format = ParameterFormat::kUnset;
    CStdStr m_conditionalSupportIDRef;
    std::unique_ptr<CParameterConditionalSupport> m_conditionalSupport;
    // The bytes are this value's own text (or enumeration entry) converted under its data type by
    // SetDataType, and nothing that feeds that conversion has changed since: typing it again with
    // an equal simple type would yield the same bytes. Every writer of the bytes, the text, the
    // encoding, the format or the scaling clears it.
    bool m_typedFromText = false;
};
