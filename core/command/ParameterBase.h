// CParameterBase, CParameter and CReturnParameter: one typed input or return parameter of a
// command (name, index, type code, element count, Visible and Editable flags and the value as
// raw bytes in the host's byte order), with the size rules of reading and writing its value and
// the texts that trace lines and command descriptions show.
#pragma once

#include "core/command/ValueBytes.h"
#include "core/text/StdStr.h"
#include "core/xml/XXMLFile.h"

#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

class CArchive;

// Parameter type codes (the CiA 301 data type numbers). String and Void have variable length.
namespace ParameterType
{
constexpr int Unknown = 0;
constexpr int Bool = 1;  // a 32-bit value, non-zero is true
constexpr int Int8 = 2;
constexpr int Int16 = 3;
constexpr int Int32 = 4;
constexpr int UInt8 = 5;
constexpr int UInt16 = 6;
constexpr int UInt32 = 7;
constexpr int Float = 8;
constexpr int String = 9;
constexpr int Void = 10;
constexpr int Int64 = 21;
constexpr int UInt64 = 27;
}

// One parameter as a command catalogue lists it. Inputs use both flags; return parameters are
// never editable. The name is a text of static storage (the catalogues' tables), which the
// parameter keeps as it is. When defaultSize is not 0, the low defaultSize bytes of defaultValue
// (little-endian) become the parameter's value right after its definition.
struct SParameterDefinition
{
    int index;
    const char* name;
    int type;
    int visible = 1;
    int editable = 1;
    uint32_t elementCount = 1;
    uint32_t defaultSize = 0;
    uint64_t defaultValue = 0;
    // A value that must not leave the process in texts (a password): trace lines and command
    // descriptions show a mask in its place.
    int confidential = 0;
};

class CParameterBase
{
public:
    CParameterBase() = default;
    CParameterBase(const CParameterBase&) = delete;
    CParameterBase& operator=(const CParameterBase&) = delete;
    // The lists of a command hold their parameters by value.
    CParameterBase(CParameterBase&&) noexcept = default;
    CParameterBase& operator=(CParameterBase&&) noexcept = default;
    virtual ~CParameterBase() = default;

    // Stores or loads the parameter: name, index, editable, visible, type, element count, value
    // length, value bytes. Loading resets the parameter first.
    virtual void Serialize(CArchive& archive);
    virtual void Assign(const CParameterBase& source);
    // Empty name, index 0, editable and visible 1, type 0, element count 1, no value.
    virtual void Reset();

    // Sets the six fields and a zero value of the type's size times the element count (no value
    // for the variable-length types). The parameter keeps a copy of the name.
    void Init(int index, const CStdStr& name, int type, uint32_t elementCount, int visible, int editable);
    // The same from a catalogue row, whose name the parameter refers to, with the row's
    // confidential flag; the editable flag is given (return parameters are never editable), the
    // default value is not applied.
    void Init(const SParameterDefinition& definition, int editable);
    // A zero value of the defined size; a command made fresh for its next run keeps its storage.
    void AllocValue() { m_value.AssignZeros(GetTypeSize(m_type) * m_elementCount); }

    // Variable-length types take the bytes as their new value (true in every case). Fixed-size
    // types copy the common bytes over their value and answer true only for the exact size.
    bool SetValue(const void* data, uint32_t size)
    {
        // Bytes of the value's present size replace it whatever the type: the common case.
        if (data != nullptr && size != 0 && size == m_value.Size())
        {
            std::memmove(m_value.Data(), data, size);
            return true;
        }
        return SetValueOfOtherSize(data, size);
    }
    // Copies the common bytes and fills the rest of the buffer with zeros; true when the value
    // had at least size bytes.
    bool GetValue(void* buffer, uint32_t size) const
    {
        if (buffer != nullptr && size != 0 && size == m_value.Size())
        {
            std::memmove(buffer, m_value.Data(), size);
            return true;
        }
        return GetValueOfOtherSize(buffer, size);
    }

    // Exchanges a variable-length value with the bytes, so that a reader fills the parameter's own
    // storage (which keeps its capacity from one run of a command to the next) without a copy or
    // an allocation. False, and nothing exchanged, for a fixed-size type.
    bool SwapValue(std::vector<uint8_t>& bytes);

    // The size of one element; 0 for the variable-length types and unknown codes.
    static constexpr uint32_t GetTypeSize(int type)
    {
        switch (type)
        {
        case ParameterType::Int8:
        case ParameterType::UInt8:
            return 1;
        case ParameterType::Int16:
        case ParameterType::UInt16:
            return 2;
        case ParameterType::Bool:
        case ParameterType::Int32:
        case ParameterType::UInt32:
        case ParameterType::Float:
            return 4;
        case ParameterType::Int64:
        case ParameterType::UInt64:
            return 8;
        default:
            return 0;
        }
    }

    CStdStr GetIndexText() const;
    CStdStr GetTypeText() const;
    CStdStr GetValueText() const;
    // The value text, or "****" for a confidential parameter; what trace lines and command
    // descriptions show.
    CStdStr GetShownValueText() const;
    CStdStr GetEditableText() const;
    CStdStr GetVisibleText() const;

    std::string_view GetName() const { return m_staticName != nullptr ? std::string_view(m_staticName) : m_name; }
    int GetIndex() const { return m_index; }
    int GetEditable() const { return m_editable; }
    int GetVisible() const { return m_visible; }
    int GetType() const { return m_type; }
    uint32_t GetElementCount() const { return m_elementCount; }
    // Confidential parameters keep their value out of texts; copies keep the flag, a new
    // definition takes it from the catalogue row (or clears it), Reset clears it, and the stored
    // form leaves it out.
    int GetConfidential() const { return m_confidential; }
    void SetConfidential(int confidential) { m_confidential = confidential; }
    uint32_t GetValueLength() const { return m_value.Size(); }
    const uint8_t* GetValueData() const { return m_value.IsEmpty() ? nullptr : m_value.Data(); }

protected:
    // Appends the element with the attributes both kinds of parameter write; null for a null file
    // or parent.
    CXXMLFile::CElement* WriteCommonInfo(CXXMLFile* file, CXXMLFile::CElement* parent, const char* elementName) const;

private:
    bool SetValueOfOtherSize(const void* data, uint32_t size);
    bool GetValueOfOtherSize(void* buffer, uint32_t size) const;

    // A catalogue's name (static storage), or null when the parameter has a name of its own.
    const char* m_staticName = nullptr;
    CStdStr m_name;
    int m_index = 0;
    int m_editable = 1;
    int m_visible = 1;
    int m_type = 0;
    uint32_t m_elementCount = 1;
    int m_confidential = 0;
    CValueBytes m_value;
};

class CParameter : public CParameterBase
{
public:
    // Appends a "Parameter" element to the parent; false for a null file or parent.
    bool WriteInfo(CXXMLFile* file, CXXMLFile::CElement* parent) const;
};

class CReturnParameter : public CParameterBase
{
public:
    virtual void AssignReturnParameter(const CReturnParameter& source);
    // Appends a "ReturnParameter" element to the parent; false for a null file or parent.
    bool WriteInfo(CXXMLFile* file, CXXMLFile::CElement* parent) const;
};
