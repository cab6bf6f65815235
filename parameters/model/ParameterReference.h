// CParameterReference: names another parameter (and optionally one member of its structure) whose
// current value a value stands for, and carries reads and writes through to that parameter's value
// in its unit. The target is resolved by the dictionary and never owned; it knows the reference
// and clears it when it dies.
#pragma once

#include "core/text/StdStr.h"

#include <cstdint>
#include <memory>

class CArchive;
class CParameterEntry;
class CParameterStructVariable;

class CParameterReference
{
public:
    CParameterReference();
    virtual ~CParameterReference();
    CParameterReference(const CParameterReference&) = delete;
    CParameterReference& operator=(const CParameterReference&) = delete;

    void Clear();
    int SetIds(const CStdStr& uniqueIDRef, const CStdStr& varDeclarationIDRef);
    // The texts only; targets and members are not compared.
    int IsEqual(const CParameterReference* other) const;
    // The target is not copied: a copy is unresolved until the dictionary resolves it again.
    void CopyFrom(const CParameterReference& other);
    CParameterReference* Clone() const;
    void Serialize(CArchive& archive);

    // Reads and writes take a read-sense pair (a, b): the number is a * t + b, t being the target's
    // value in the target's unit. Writes invert exactly what reads compose. All answer 0 without a
    // target.
    int FormatScaledText(double a, double b, uint32_t decimals, CStdStr* text, int format) const;
    int GetScaledDouble(double a, double b, double* number) const;
    int GetScaledInt64(double a, double b, int64_t* number) const;
    int GetScaledUInt64(double a, double b, uint64_t* number) const;
    int SetScaledText(double a, double b, const CStdStr& text, int format);
    int SetScaledDouble(double a, double b, double number);
    int SetScaledInt64(double a, double b, int64_t number);
    int SetScaledUInt64(double a, double b, uint64_t number);

    // The pair handed to the target's value: (a * F, a * O + b) for a unit of factor F, offset O.
    static void ComposeWithUnit(double a, double b, double unitFactor, double unitOffset, double* factor,
                                double* offset);

    bool IsInUse() const { return !m_uniqueIDRef.empty(); }
    const CStdStr& GetUniqueIDRef() const { return m_uniqueIDRef; }
    const CStdStr& GetVarDeclarationIDRef() const { return m_varDeclarationIDRef; }
    CParameterEntry* GetTarget() const { return m_target; }
    // The target lists the reference, so that a target that dies leaves no reference to it.
    void SetTarget(CParameterEntry* target);
    // Called by the target that dies.
    void ForgetTarget();
    const CParameterStructVariable* GetMember() const { return m_member.get(); }
    void SetMember(const CParameterStructVariable* member);

private:
    template <class Write>
    int WriteThrough(double a, double b, Write write);

    CStdStr m_uniqueIDRef;
    CParameterEntry* m_target = nullptr;
    CStdStr m_varDeclarationIDRef;
    std::unique_ptr<CParameterStructVariable> m_member;
};
