/*
 * Decides whether a parameter's present value meets stored requirements, and which entries of its
 * enumeration would meet them. A condition reads the parameter it references and tests it against
 * pairs of operator and operand; one pair that holds is enough. A case joins conditions by AND,
 * and a support joins cases by OR and caches the answer for IsSupported, so Evaluate or Update has
 * to run before the cache reflects a change. Operands and operators sit in parallel lists that
 * share an index and must grow together. Evaluating has a side effect: it refreshes the units of
 * the referenced parameter.
 */
#include "parameters/model/ParameterCondition.h"

#include "core/archive/Archive.h"
#include "parameters/description/ParameterCommError.h"
#include "parameters/model/AllowedValueLists.h"
#include "parameters/model/ArchiveLists.h"
#include "parameters/model/ParameterEntry.h"
#include "parameters/model/PropagationDepth.h"
#include "parameters/model/ParameterEnumDataType.h"
#include "parameters/model/ParameterStructDataType.h"

#include <array>
#include <cmath>
#include <utility>

using namespace AllowedValueLists;

namespace
{
constexpr std::array<std::pair<const char*, int32_t>, 7> kOperators = {
    {{"equal", ConditionOperator::kEqual},
     {"greater", ConditionOperator::kGreater},
     {"greaterEqual", ConditionOperator::kGreaterEqual},
     {"less", ConditionOperator::kLess},
     {"lessEqual", ConditionOperator::kLessEqual},
     {"unequal", ConditionOperator::kUnequal},
     {"inRange", ConditionOperator::kInRange}}};

void CopyEnumEntries(std::vector<std::unique_ptr<CParameterEnumEntry>>& list,
                     const std::vector<std::unique_ptr<CParameterEnumEntry>>& other)
{
    list.clear();
    for (const auto& entry : other)
    {
        list.emplace_back(entry->Clone());
    }
}
}

// --- CParameterCondition ---

CParameterCondition::CParameterCondition() = default;

// Defined here, where CParameterEnumEntry is a complete type; the header only declares it, and the
// unique_ptr elements need its destructor.
CParameterCondition::~CParameterCondition() = default;

void CParameterCondition::Reset()
{
    m_reference.Clear();
    m_values.clear();
    m_valueOperators.clear();
    m_enumEntries.clear();
    m_enumEntryOperators.clear();
    m_enumEntryRefs.clear();
    m_referenceOperators.clear();
}

void CParameterCondition::CopyFrom(const CParameterCondition& other)
{
    // Without this check a self-copy would lose m_enumEntries, since CopyEnumEntries clears its
    // target before it reads the source.
    if (&other == this)
    {
        return;
    }
    m_reference.CopyFrom(other.m_reference);
    ArchiveLists::CopyOwned(m_values, other.m_values);
    m_valueOperators = other.m_valueOperators;
    CopyEnumEntries(m_enumEntries, other.m_enumEntries);
    m_enumEntryOperators = other.m_enumEntryOperators;
    m_enumEntryRefs = other.m_enumEntryRefs;
    m_referenceOperators = other.m_referenceOperators;
}

void CParameterCondition::Serialize(CArchive& archive)
{
    // The calls below fix the order of the fields, so moving, adding or dropping one changes the
    // format of archives already written. Operands and operators are stored as separate lists, and
    // the loops over pairs therefore test both sizes.
    ArchiveLists::Guarded(
        archive,
        [&] {
            m_reference.Serialize(archive);
            ArchiveLists::Owned(archive, m_values);
            ArchiveLists::Plain(archive, m_valueOperators);
            ArchiveLists::Owned(archive, m_enumEntries);
            ArchiveLists::Plain(archive, m_enumEntryOperators);
            ArchiveLists::Plain(archive, m_enumEntryRefs);
            ArchiveLists::Plain(archive, m_referenceOperators);
        },
        [&] { Reset(); });
}

int32_t CParameterCondition::ParseOperator(const CStdStr& text)
{
    for (const auto& [name, code] : kOperators)
    {
        if (text == name)
        {
            return code;
        }
    }
    return ConditionOperator::kNone;
}

int CParameterCondition::AddValue(const CStdStr& operatorText, const CParameterValue& value)
{
    // The operator is checked before either list is touched, so a refused pair leaves both at
    // equal length: "equalTo" with 5 gives kNone, and neither the 5 nor a code is stored.
    const int32_t code = ParseOperator(operatorText);
    if (code == ConditionOperator::kNone)
    {
        return 0;
    }
    m_values.emplace_back(CParameterValue::Clone(value));
    m_valueOperators.push_back(code);
    return 1;
}

int CParameterCondition::AddEnumEntryRef(const CStdStr& operatorText, const CStdStr& uniqueIDRef)
{
    const int32_t code = ParseOperator(operatorText);
    if (code == ConditionOperator::kNone)
    {
        return 0;
    }
    // Evaluate and CollectMatching do not look at these references; they work from m_values and
    // m_enumEntries.
    m_enumEntryRefs.push_back(uniqueIDRef);
    m_referenceOperators.push_back(code);
    return 1;
}

int CParameterCondition::AddEnumEntry(int32_t operatorCode, const CParameterEnumEntry& entry)
{
    // The codes run without a gap from 1 (kEqual) to 7 (kInRange), so two bounds are enough: 0 and
    // 8 are refused. An operator added after kInRange needs the upper bound moved.
    if (operatorCode <= ConditionOperator::kNone || operatorCode > ConditionOperator::kInRange)
    {
        return 0;
    }
    m_enumEntries.emplace_back(entry.Clone());
    m_enumEntryOperators.push_back(operatorCode);
    return 1;
}

bool CParameterCondition::Compare(double a, int32_t operatorCode, double b) const
{
    switch (operatorCode)
    {
    case ConditionOperator::kEqual:
        return a == b;
    case ConditionOperator::kGreater:
        return a > b;
    case ConditionOperator::kGreaterEqual:
        return a >= b;
    case ConditionOperator::kLess:
        return a < b;
    case ConditionOperator::kLessEqual:
        return a <= b;
    case ConditionOperator::kUnequal:
        return !(a == b);
    case ConditionOperator::kInRange:
    {
        // The target's allowed values may hang on this very condition again: bounded like a
        // change that propagates.
        std::vector<double> allowed;
        CParameterEntry* target = m_reference.GetTarget();
        if (target == nullptr)
        {
            return false;
        }
        const CPropagationDepth depth(target->GetUniqueID());
        // The depth object has to stay in scope while GetAllowedValues runs, since that call may
        // lead back here. The match is exact, without a tolerance, and a NaN is never found.
        return depth.IsAllowed() && target->GetAllowedValues(&allowed) &&
               std::find(allowed.begin(), allowed.end(), b) != allowed.end();
    }
    default:
        return false;
    }
}

bool CParameterCondition::Evaluate()
{
    // Units are refreshed before the value is read; in the other order the comparison could use a
    // value scaled by a unit that no longer applies.
    if (CParameterEntry* target = m_reference.GetTarget())
    {
        target->RefreshUnits(CStdStr());
    }
    double a = 0.0;
    // A parameter that cannot be read fails the condition whatever the operator, "unequal"
    // included.
    if (!m_reference.GetScaledDouble(1.0, 0.0, &a))
    {
        return false;
    }
    // A value that cannot be read compares as not a number.
    auto holds = [&](const CParameterValue& value, int32_t code) {
        // With b left at NaN, "equal" and the four ordering operators give false and "inRange"
        // finds nothing, but "unequal" holds: !(5 == NaN) is true.
        double b = std::nan("");
        value.GetDouble(&b);
        return Compare(a, code, b);
    };
    // The shorter list sets the limit, so an operand without an operator is passed over. For a =
    // 5, "less" 3 fails and "greater" 4 holds, and the enumeration entries are then not tried.
    for (size_t i = 0; i < m_values.size() && i < m_valueOperators.size(); ++i)
    {
        if (holds(*m_values[i], m_valueOperators[i]))
        {
            return true;
        }
    }
    for (size_t i = 0; i < m_enumEntries.size() && i < m_enumEntryOperators.size(); ++i)
    {
        if (holds(m_enumEntries[i]->value, m_enumEntryOperators[i]))
        {
            return true;
        }
    }
    return false;
}

const std::vector<std::unique_ptr<CParameterEnumEntry>>* CParameterCondition::GetEnumEntries() const
{
    const CParameterEntry* target = m_reference.GetTarget();
    if (target == nullptr)
    {
        return nullptr;
    }
    const CStdStr& member = m_reference.GetVarDeclarationIDRef();
    const CParameterDataType* type =
        member.empty() ? target->GetValue().GetDataType() : target->GetValue().GetMemberDataType(member);
    if (type == nullptr || type->GetTypeCode() != ParameterTypeCode::kEnumeration)
    {
        return nullptr;
    }
    // The type code test above is what makes this cast valid. The pointer leads into the data
    // type's own list and must not outlive it.
    return &static_cast<const CParameterEnumDataType*>(type)->GetEntries();
}

// Each pair selects entries on its own and the selections are united: with entries 1 to 5, "equal"
// 1 and "greater" 3 give 1, 4 and 5. The entries are compared by their plain values, and scale
// comes in when a match is added. The result is 0 once a pair has failed, though the list may
// still hold what other pairs found.
template <class T, class Scale>
int CParameterCondition::CollectMatching(const Scale& scale, std::vector<T>* list) const
{
    if (list == nullptr)
    {
        return 0;
    }
    list->clear();
    int answer = 1;
    const auto* entries = GetEnumEntries();
    auto collectPair = [&](const CParameterValue& value, int32_t code) {
        double b = 0.0;
        // Unlike in Evaluate, an unreadable operand counts as a failure and not as NaN, so
        // "unequal" cannot select the whole enumeration through it.
        if (!value.GetDouble(&b))
        {
            answer = 0;
            return;
        }
        if (entries == nullptr)
        {
            return;
        }
        // Matches are gathered apart from list, so a pair that fails halfway adds nothing. An
        // entry whose own value cannot be read is skipped without counting as a failure.
        std::vector<T> scratch;
        for (const auto& entry : *entries)
        {
            double a = 0.0;
            if (entry->value.GetDouble(&a) && Compare(a, code, b) && !AllowedValueLists::AddEnumEntry(*entry, scale, &scratch))
            {
                answer = 0;
                return;
            }
        }
        Unite(list, scratch);
    };
    for (size_t i = 0; i < m_values.size() && i < m_valueOperators.size(); ++i)
    {
        collectPair(*m_values[i], m_valueOperators[i]);
    }
    for (size_t i = 0; i < m_enumEntries.size() && i < m_enumEntryOperators.size(); ++i)
    {
        collectPair(m_enumEntries[i]->value, m_enumEntryOperators[i]);
    }
    return answer;
}

// The template body is in this file, so other files can link just to the combinations named here;
// a further element type needs its own line.
template int CParameterCondition::CollectMatching(const SNumberScale&, std::vector<double>*) const;
template int CParameterCondition::CollectMatching(const SNumberScale&, std::vector<int64_t>*) const;
template int CParameterCondition::CollectMatching(const SNumberScale&, std::vector<uint64_t>*) const;
template int CParameterCondition::CollectMatching(const STextScale&, std::vector<CStdStr>*) const;

// --- CParameterConditionalSupportCase ---

CParameterConditionalSupportCase::CParameterConditionalSupportCase() = default;

CParameterConditionalSupportCase::~CParameterConditionalSupportCase() = default;

void CParameterConditionalSupportCase::CopyFrom(const CParameterConditionalSupportCase& other)
{
    if (&other != this)
    {
        ArchiveLists::CopyOwned(m_conditions, other.m_conditions);
    }
}

void CParameterConditionalSupportCase::Serialize(CArchive& archive)
{
    ArchiveLists::Owned(archive, m_conditions);
}

bool CParameterConditionalSupportCase::Evaluate()
{
    for (const auto& condition : m_conditions)
    {
        if (!condition->Evaluate())
        {
            return false;
        }
    }
    return true;
}

// --- CParameterConditionalSupport ---

CParameterConditionalSupport::CParameterConditionalSupport() = default;

CParameterConditionalSupport::~CParameterConditionalSupport() = default;

int CParameterConditionalSupport::Update()
{
    Evaluate();
    return 1;
}

void CParameterConditionalSupport::Reset()
{
    m_uniqueID.clear();
    m_supported = 0;
    m_cases.clear();
    m_communicationErrorIDRef.clear();
    m_communicationError.reset();
}

void CParameterConditionalSupport::CopyFrom(const CParameterConditionalSupport& other)
{
    if (&other == this)
    {
        return;
    }
    m_uniqueID = other.m_uniqueID;
    // The cached answer goes along with the copy, which reports it until Evaluate runs on the copy
    // itself.
    m_supported = other.m_supported;
    ArchiveLists::CopyOwned(m_cases, other.m_cases);
    m_communicationErrorIDRef = other.m_communicationErrorIDRef;
    SetCommunicationError(other.m_communicationError.get());
}

void CParameterConditionalSupport::SetCommunicationError(const CParameterCommError* error)
{
    // Clone runs before reset destroys the old object, so the pointer from GetCommunicationError
    // may be passed in.
    m_communicationError.reset(error != nullptr ? error->Clone() : nullptr);
}

CParameterConditionalSupport* CParameterConditionalSupport::Clone() const
{
    auto* clone = new CParameterConditionalSupport();
    clone->CopyFrom(*this);
    return clone;
}

void CParameterConditionalSupport::Serialize(CArchive& archive)
{
    ArchiveLists::Guarded(
        archive,
        [&] {
            ArchiveLists::Field(archive, m_uniqueID);
            ArchiveLists::Field(archive, m_supported);
            ArchiveLists::Owned(archive, m_cases);
            ArchiveLists::Optional(archive, m_communicationError);
            ArchiveLists::Field(archive, m_communicationErrorIDRef);
        },
        [&] { Reset(); });
}

int CParameterConditionalSupport::Evaluate()
{
    // Cleared before the cases run, so code reached from them that asks IsSupported sees 0 and not
    // the previous answer.
    m_supported = 0;
    for (const auto& supportCase : m_cases)
    {
        if (supportCase->Evaluate())
        {
            m_supported = 1;
            return 1;
        }
    }
    return 0;
}
