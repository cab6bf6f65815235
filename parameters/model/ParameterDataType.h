// The data types of parameter values: the abstract CParameterDataType with its numeric type code,
// the size record of simple types, and CParameterSimpleDataType named by an IEC 61131-3 or a
// CANopen type name. Codes: 0 unset, 1-4 signed integers of 8/16/32/64 bits, 5-8 unsigned ones, 9
// floating point, 10 string, 11 domain, 12 array, 13 enumeration, 14 structure, 15 boolean.
#pragma once

#include "core/text/StdStr.h"

#include <cstdint>
#include <memory>
#include <vector>

class CArchive;

namespace ParameterTypeCode
{
constexpr int32_t kUnset = 0;
constexpr int32_t kInt8 = 1;
constexpr int32_t kInt16 = 2;
constexpr int32_t kInt32 = 3;
constexpr int32_t kInt64 = 4;
constexpr int32_t kUInt8 = 5;
constexpr int32_t kUInt16 = 6;
constexpr int32_t kUInt32 = 7;
constexpr int32_t kUInt64 = 8;
constexpr int32_t kFloat = 9;
constexpr int32_t kString = 10;
constexpr int32_t kDomain = 11;
constexpr int32_t kArray = 12;
constexpr int32_t kEnumeration = 13;
constexpr int32_t kStructure = 14;
constexpr int32_t kBoolean = 15;
}

// The unit argument of the size queries.
namespace SizeUnit
{
constexpr int kBits = 1;
constexpr int kBytes = 2;
}

// The largest value a parameter may hold, in bytes: larger sizes from a description are refused.
constexpr uint32_t kMaxValueBytes = 64 * 1024;

class CParameterDataType
{
public:
    CParameterDataType();
    virtual ~CParameterDataType();

    // The type code only; the derived classes store their own form.
    virtual void Serialize(CArchive& archive);
    virtual CParameterDataType* Clone() const = 0;
    virtual void SetClassName();
    virtual int IsSigned() const;
    virtual uint32_t GetSize(int unit) const = 0;
    virtual uint32_t GetStorageSize(int unit) const = 0;

    const CStdStr& GetClassName() const { return *m_className; }
    int32_t GetTypeCode() const { return m_typeCode; }

protected:
    // One text per class, shared by its objects, so that a copy of a type allocates no name.
    const CStdStr* m_className = nullptr;
    int32_t m_typeCode = ParameterTypeCode::kUnset;
};

// The size record of a simple type: a count of bits or bytes.
class CParameterDataTypeSize
{
public:
    static constexpr int32_t kNone = 0;

    virtual ~CParameterDataTypeSize() = default;

    int32_t unit = kNone;  // SizeUnit::kBits, SizeUnit::kBytes or kNone
    uint32_t count = 0;
};

class CParameterSimpleDataType : public CParameterDataType
{
public:
    CParameterSimpleDataType();

    void Serialize(CArchive& archive) override;
    CParameterDataType* Clone() const override;
    void SetClassName() override;
    uint32_t GetSize(int unit) const override;
    uint32_t GetStorageSize(int unit) const override;

    // The IEC name, else the CANopen name; the answer of the last one tried.
    int SetTypeName(const CStdStr& name);
    int SetIecTypeName(const CStdStr& name);
    int SetCanOpenTypeName(const CStdStr& name);
    // unitText "bit" or "byte". A count of 0 bits is refused (the record is then cleared).
    int SetSize(const CStdStr& unitText, uint32_t count);
    // Code and size record of the other type.
    void CopyFrom(const CParameterSimpleDataType& other);
    const CParameterDataTypeSize& GetSizeRecord() const { return m_size; }
    // A floating-point type of 64 bits (code 9 with an 8-byte size record) is an IEEE double.
    bool IsDoublePrecision() const;
    // Both are simple types of one code and size record, so that any value converts to the same
    // bytes under either.
    static bool AreEqual(const CParameterDataType& first, const CParameterDataType& second);

    // Limits of the type scaled by factor a and offset b (number = raw * a + b).
    int GetRangeDouble(double a, double b, double* minimum, double* maximum) const;
    int GetRangeInt64(double a, double b, int64_t* minimum, int64_t* maximum) const;
    int GetRangeUInt64(double a, double b, uint64_t* minimum, uint64_t* maximum) const;

    // The possible values of a boolean type (code 15 only).
    int GetBooleanTexts(double a, double b, std::vector<CStdStr>* texts) const;
    int GetBooleanValuesDouble(double a, double b, std::vector<double>* values) const;
    int GetBooleanValuesInt64(double a, double b, std::vector<int64_t>* values) const;
    int GetBooleanValuesUInt64(double a, double b, std::vector<uint64_t>* values) const;

private:
    uint32_t GetRecordBytes() const;

    CParameterDataTypeSize m_size;
};

// A new empty type of the class that the code names (array, enumeration, structure, else simple).
std::unique_ptr<CParameterDataType> CreateDataType(int32_t code);

// Loads an optional nested type: a presence integer, then the type code and the type's own form.
// Stores the same. An unknown code is refused.
void SerializeOptionalDataType(CArchive& archive, std::unique_ptr<CParameterDataType>& type);
// The same for a type that values share.
void SerializeOptionalDataType(CArchive& archive, std::shared_ptr<CParameterDataType>& type);
// A type equal to the given one, for a holder that never changes it: a simple type may be shared
// with other holders, any other type is a clone.
std::shared_ptr<CParameterDataType> ShareDataTypeLike(const CParameterDataType& type);
