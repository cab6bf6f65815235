/*
 * Lets a value stand for another parameter's value, by passing reads and writes on to the target
 * entry. The IDs are plain texts; the target pointer is set separately through SetTarget, and
 * until then reads and writes answer 0. Reads go through FormatScaledText or ReadThrough and
 * writes through WriteThrough, and all of them compose the caller's pair with the target's unit in
 * TargetPair. A non-empty member ID redirects the access to one structure member, which takes no
 * pair. The stored member copy takes no part in reads or writes.
 */
#include "parameters/model/ParameterReference.h"

#include "core/archive/Archive.h"
#include "parameters/model/ParameterEntry.h"
#include "parameters/model/ParameterStructDataType.h"
#include "parameters/model/ReferenceChain.h"

CParameterReference::CParameterReference()
{
    Clear();
}

// Takes the reference off the target's list, which would otherwise keep a pointer to a destroyed
// object.
CParameterReference::~CParameterReference()
{
    SetTarget(nullptr);
}

void CParameterReference::Clear()
{
    m_uniqueIDRef.clear();
    m_varDeclarationIDRef.clear();
    SetTarget(nullptr);
    m_member.reset();
}

// Keeps both sides in step: a non-null m_target has this reference on its list. Setting the same
// target again returns early, so it is not listed twice.
void CParameterReference::SetTarget(CParameterEntry* target)
{
    if (target == m_target)
    {
        return;
    }
    if (m_target != nullptr)
    {
        m_target->RemoveReferrer(this);
    }
    m_target = target;
    if (m_target != nullptr)
    {
        m_target->AddReferrer(this);
    }
}

// Unlike SetTarget(nullptr), this does not call RemoveReferrer, so the dying target's list is not
// changed from here.
void CParameterReference::ForgetTarget()
{
    m_target = nullptr;
}

int CParameterReference::SetIds(const CStdStr& uniqueIDRef, const CStdStr& varDeclarationIDRef)
{
    m_uniqueIDRef = uniqueIDRef;
    m_varDeclarationIDRef = varDeclarationIDRef;
    return 1;
}

int CParameterReference::IsEqual(const CParameterReference* other) const
{
    return other != nullptr && other->m_uniqueIDRef == m_uniqueIDRef &&
                   other->m_varDeclarationIDRef == m_varDeclarationIDRef
               ? 1
               : 0;
}

void CParameterReference::SetMember(const CParameterStructVariable* member)
{
    // The reference owns a clone, so the caller keeps its member; null drops the stored one.
    m_member.reset(member != nullptr ? member->Clone() : nullptr);
}

void CParameterReference::CopyFrom(const CParameterReference& other)
{
    // Copying onto itself only drops the target, as any copy is unresolved; going on would let
    // Clear wipe the IDs before they are copied.
    if (&other == this)
    {
        SetTarget(nullptr);
        return;
    }
    Clear();
    m_uniqueIDRef = other.m_uniqueIDRef;
    m_varDeclarationIDRef = other.m_varDeclarationIDRef;
    SetMember(other.m_member.get());
}

CParameterReference* CParameterReference::Clone() const
{
    auto* clone = new CParameterReference();
    clone->CopyFrom(*this);
    return clone;
}

void CParameterReference::Serialize(CArchive& archive)
{
    if (archive.IsStoring())
    {
        // The target is not written, so a loaded reference has to be resolved again. The flag
        // tells the reader whether a member follows.
        archive << m_uniqueIDRef << m_varDeclarationIDRef << static_cast<int32_t>(m_member ? 1 : 0);
        if (m_member)
        {
            m_member->Serialize(archive);
        }
        return;
    }
    // Clearing first also takes this reference off the list of its former target.
    Clear();
    try
    {
        int32_t hasMember = 0;
        archive >> m_uniqueIDRef >> m_varDeclarationIDRef >> hasMember;
        if (hasMember != 0)
        {
            // Read into a local first, so m_member only ever receives a completely read member.
            auto member = std::make_unique<CParameterStructVariable>();
            member->Serialize(archive);
            m_member = std::move(member);
        }
    }
    catch (...)
    {
        Clear();
        throw;
    }
}

// With t = F * x + O for the target's value x, a * t + b becomes (a * F) * x + (a * O + b). For a
// 2, b 1, F 0.1, O 5 the pair is 0.2 and 11: x = 30 is 8 in its unit, and both ways give 17.
void CParameterReference::ComposeWithUnit(double a, double b, double unitFactor, double unitOffset, double* factor,
                                          double* offset)
{
    *factor = a * unitFactor;
    *offset = a * unitOffset + b;
}

namespace
{
// The pair for the target's whole value: the caller's pair composed with the target's unit.
void TargetPair(const CParameterEntry& target, double a, double b, double* factor, double* offset)
{
    double unitFactor = 1.0;
    double unitOffset = 0.0;
    // A target without unit scaling gets the caller's pair unchanged.
    if (!target.GetUnitScaling(CStdStr(), &unitFactor, &unitOffset, nullptr))
    {
        *factor = a;
        *offset = b;
        return;
    }
    CParameterReference::ComposeWithUnit(a, b, unitFactor, unitOffset, factor, offset);
}
}

int CParameterReference::FormatScaledText(double a, double b, uint32_t decimals, CStdStr* text, int format) const
{
    // The link stays in scope until the target's value has answered, because that value may itself
    // be a reference and lead on to further targets. A link that is not allowed ends the chain
    // with 0.
    const CReferenceChain link(m_uniqueIDRef);
    if (m_target == nullptr || !link.IsAllowed())
    {
        return 0;
    }
    const CParameterValue& value = m_target->GetValue();
    // A member is read without the caller's pair and decimals; only the whole value is scaled.
    if (!m_varDeclarationIDRef.empty())
    {
        return value.GetMemberText(m_varDeclarationIDRef, text, format);
    }
    double factor = 0.0;
    double offset = 0.0;
    TargetPair(*m_target, a, b, &factor, &offset);
    return value.FormatScaledText(factor, offset, decimals, text, format);
}

namespace
{
// Common path of the three numeric reads, which differ only in type: "whole" receives the composed
// pair, "member" just the value and the output.
template <class T, class Whole, class Member>
int ReadThrough(const CStdStr& uniqueIDRef, const CParameterEntry* target, const CStdStr& memberID, double a,
                double b, T* number, Whole whole, Member member)
{
    const CReferenceChain link(uniqueIDRef);
    if (target == nullptr || !link.IsAllowed())
    {
        return 0;
    }
    if (!memberID.empty())
    {
        return member(target->GetValue(), number);
    }
    double factor = 0.0;
    double offset = 0.0;
    TargetPair(*target, a, b, &factor, &offset);
    return whole(target->GetValue(), factor, offset, number);
}
}

int CParameterReference::GetScaledDouble(double a, double b, double* number) const
{
    return ReadThrough(
        m_uniqueIDRef, m_target, m_varDeclarationIDRef, a, b, number,
        [](const CParameterValue& v, double f, double o, double* n) { return v.GetScaledDouble(f, o, n); },
        [&](const CParameterValue& v, double* n) { return v.GetMemberDouble(m_varDeclarationIDRef, n); });
}

int CParameterReference::GetScaledInt64(double a, double b, int64_t* number) const
{
    return ReadThrough(
        m_uniqueIDRef, m_target, m_varDeclarationIDRef, a, b, number,
        [](const CParameterValue& v, double f, double o, int64_t* n) { return v.GetScaledInt64(f, o, n); },
        [&](const CParameterValue& v, int64_t* n) { return v.GetMemberInt64(m_varDeclarationIDRef, n); });
}

int CParameterReference::GetScaledUInt64(double a, double b, uint64_t* number) const
{
    return ReadThrough(
        m_uniqueIDRef, m_target, m_varDeclarationIDRef, a, b, number,
        [](const CParameterValue& v, double f, double o, uint64_t* n) { return v.GetScaledUInt64(f, o, n); },
        [&](const CParameterValue& v, uint64_t* n) { return v.GetMemberUInt64(m_varDeclarationIDRef, n); });
}

// The write is the exact inverse of the read: the same composed pair, handed to the target's
// value as a caller-scaled write.
template <class Write>
int CParameterReference::WriteThrough(double a, double b, Write write)
{
    // Held across the write and the notifications, so the chain check also covers whatever they
    // trigger on this path.
    const CReferenceChain link(m_uniqueIDRef);
    if (m_target == nullptr || !link.IsAllowed())
    {
        return 0;
    }
    CParameterValue& value = m_target->GetValue();
    // The copy is taken before the write, since only a comparison with the former value shows
    // whether observers need to hear of it.
    CParameterValue kept;
    kept.CopyFrom(value);
    double factor = 0.0;
    double offset = 0.0;
    TargetPair(*m_target, a, b, &factor, &offset);
    // A refused write answers 0 and notifies nobody.
    if (!write(value, factor, offset))
    {
        return 0;
    }
    // Writing an equal value succeeds silently. A target that is itself a reference is not
    // notified here either.
    if (!value.IsReference() && !value.IsEqual(kept))
    {
        // Observers of the member are told before those of the whole entry, and a member that is
        // not found does not hold back the latter.
        if (!m_varDeclarationIDRef.empty())
        {
            if (CParameterStructVariable* member = m_target->FindStructMember(m_varDeclarationIDRef))
            {
                member->NotifyObservers(m_target);
            }
        }
        m_target->NotifyObservers();
    }
    return 1;
}

int CParameterReference::SetScaledText(double a, double b, const CStdStr& text, int format)
{
    // The lambda picks the whole value or the member; f and o are the composed pair and go unused
    // for a member. The three numeric setters below follow the same pattern.
    return WriteThrough(a, b, [&](CParameterValue& v, double f, double o) {
        return m_varDeclarationIDRef.empty() ? v.SetScaledText(f, o, text, format)
                                             : v.SetMemberText(m_varDeclarationIDRef, text, format);
    });
}

int CParameterReference::SetScaledDouble(double a, double b, double number)
{
    return WriteThrough(a, b, [&](CParameterValue& v, double f, double o) {
        return m_varDeclarationIDRef.empty() ? v.SetScaledDouble(f, o, number)
                                             : v.SetMemberDouble(m_varDeclarationIDRef, number);
    });
}

int CParameterReference::SetScaledInt64(double a, double b, int64_t number)
{
    return WriteThrough(a, b, [&](CParameterValue& v, double f, double o) {
        return m_varDeclarationIDRef.empty() ? v.SetScaledInt64(f, o, number)
                                             : v.SetMemberInt64(m_varDeclarationIDRef, number);
    });
}

int CParameterReference::SetScaledUInt64(double a, double b, uint64_t number)
{
    return WriteThrough(a, b, [&](CParameterValue& v, double f, double o) {
        return m_varDeclarationIDRef.empty() ? v.SetScaledUInt64(f, o, number)
                                             : v.SetMemberUInt64(m_varDeclarationIDRef, number);
    });
}
