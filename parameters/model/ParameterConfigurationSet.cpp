/*
 * Works out which values a parameter or one of its members may take under a tree of
 * configurations, which default configuration applies to it, and how a stored number carries over
 * to a new unit. A set unites what its configurations allow. A configuration treats conditions on
 * the parameter asked about as sources of values and other conditions as gates, then narrows the
 * outcome by its nested configurations. The same entry and member name go down the whole tree,
 * because they decide which role a condition plays. The unit converter stands apart and borrows
 * its entry and unit list, so both must outlive it.
 */
#include "parameters/model/ParameterConfigurationSet.h"

#include "core/archive/Archive.h"
#include "parameters/model/AllowedValueLists.h"
#include "parameters/model/ArchiveLists.h"
#include "parameters/model/ParameterCondition.h"
#include "parameters/model/ParameterEntry.h"
#include "parameters/model/ParameterEnumDataType.h"
#include "parameters/model/ParameterUnit.h"

#include <cmath>

using namespace AllowedValueLists;

namespace
{
// A condition names the entry itself (and the member, exactly).
bool IsSelfCondition(const CParameterCondition& condition, const CParameterEntry& entry, const CStdStr& memberName)
{
    const CParameterReference& reference = condition.GetReference();
    return entry.IsSameParameter(reference.GetTarget()) && reference.GetVarDeclarationIDRef() == memberName;
}

template <class T, class Scale>
bool CollectSelf(const CParameterCondition& condition, const Scale& scale, std::vector<T>* list)
{
    return condition.CollectMatching(scale, list) != 0;
}
}

// --- CParameterDefaultCondition ---

CParameterDefaultCondition::CParameterDefaultCondition() = default;

// Defined here because the header only declares CParameterEnumEntry, and destroying m_enumEntry
// needs the complete type.
CParameterDefaultCondition::~CParameterDefaultCondition() = default;

void CParameterDefaultCondition::Reset()
{
    m_reference.Clear();
    m_value.reset();
    m_enumEntry.reset();
    m_enumEntryIDRef.clear();
}

void CParameterDefaultCondition::CopyFrom(const CParameterDefaultCondition& other)
{
    if (&other == this)
    {
        return;
    }
    m_reference.CopyFrom(other.m_reference);
    SetValue(other.m_value.get());
    SetEnumEntry(other.m_enumEntry.get());
    m_enumEntryIDRef = other.m_enumEntryIDRef;
}

void CParameterDefaultCondition::SetValue(const CParameterValue* value)
{
    // The clone is made before reset destroys the old value, so the pointer from GetValue may be
    // passed in.
    m_value.reset(value != nullptr ? CParameterValue::Clone(*value) : nullptr);
}

void CParameterDefaultCondition::SetEnumEntry(const CParameterEnumEntry* entry)
{
    m_enumEntry.reset(entry != nullptr ? entry->Clone() : nullptr);
}

void CParameterDefaultCondition::Serialize(CArchive& archive)
{
    ArchiveLists::Guarded(
        archive,
        [&] {
            m_reference.Serialize(archive);
            ArchiveLists::Optional(archive, m_value);
            ArchiveLists::Field(archive, m_enumEntryIDRef);
            ArchiveLists::Optional(archive, m_enumEntry);
        },
        [&] { Reset(); });
}

int CParameterDefaultCondition::GetDefaultScaledValue(double* number) const
{
    const CParameterEntry* target = m_reference.GetTarget();
    // The reference must lead to an entry even when the default is an enumeration entry, whose
    // value needs no unit.
    if (target == nullptr || number == nullptr)
    {
        return 0;
    }
    if (m_value)
    {
        double factor = 1.0;
        double offset = 0.0;
        target->GetUnitScaling(CStdStr(), &factor, &offset, nullptr);
        return m_value->GetScaledDouble(factor, offset, number);
    }
    // Reached when no value is stored. The enumeration entry's number is handed out without unit
    // scaling, and the result is 0 when there is no entry either.
    return m_enumEntry ? m_enumEntry->value.GetDouble(number) : 0;
}

// --- CParameterDefaultConfiguration ---

CParameterDefaultConfiguration::CParameterDefaultConfiguration() = default;

CParameterDefaultConfiguration::~CParameterDefaultConfiguration() = default;

void CParameterDefaultConfiguration::CopyFrom(const CParameterDefaultConfiguration& other)
{
    if (&other != this)
    {
        m_uniqueID = other.m_uniqueID;
        ArchiveLists::CopyOwned(m_conditions, other.m_conditions);
    }
}

void CParameterDefaultConfiguration::Serialize(CArchive& archive)
{
    ArchiveLists::Field(archive, m_uniqueID);
    ArchiveLists::Owned(archive, m_conditions);
}

// --- CParameterConfiguration ---

CParameterConfiguration::CParameterConfiguration() = default;

CParameterConfiguration::~CParameterConfiguration() = default;

void CParameterConfiguration::Reset()
{
    m_uniqueID.clear();
    m_conditions.clear();
    m_nested.clear();
    m_default.reset();
}

void CParameterConfiguration::CopyFrom(const CParameterConfiguration& other)
{
    if (&other == this)
    {
        return;
    }
    m_uniqueID = other.m_uniqueID;
    ArchiveLists::CopyOwned(m_conditions, other.m_conditions);
    ArchiveLists::CopyOwned(m_nested, other.m_nested);
    ArchiveLists::CopyOptional(m_default, other.m_default);
}

void CParameterConfiguration::Serialize(CArchive& archive)
{
    ArchiveLists::Guarded(
        archive,
        [&] {
            ArchiveLists::Field(archive, m_uniqueID);
            ArchiveLists::Owned(archive, m_conditions);
            ArchiveLists::Owned(archive, m_nested);
            ArchiveLists::Optional(archive, m_default);
        },
        [&] { Reset(); });
}

// Looks at this configuration's own conditions and not at those of nested ones, so
// FindDefaultConfiguration sees exactly one level down with it.
bool CParameterConfiguration::HasSelfCondition(const CParameterEntry& entry, const CStdStr& memberName) const
{
    for (const auto& condition : m_conditions)
    {
        if (IsSelfCondition(*condition, entry, memberName))
        {
            return true;
        }
    }
    return false;
}

// Runs through the conditions in order, then the nested configurations. Self-conditions each
// supply a list and the lists are intersected; a condition on another parameter decides whether
// the walk goes on. The order of m_conditions therefore matters to the result. The list is
// meaningful to the callers in this file when the answer is not 0.
template <class T, class Scale>
int CParameterConfiguration::CollectAllowed(const CParameterEntry& entry, const CStdStr& memberName,
                                            const Scale& scale, std::vector<T>* list) const
{
    if (list == nullptr)
    {
        return 0;
    }
    list->clear();
    int answer = 1;
    bool haveSelfValues = false;
    for (const auto& condition : m_conditions)
    {
        if (IsSelfCondition(*condition, entry, memberName))
        {
            std::vector<T> values;
            if (!CollectSelf(*condition, scale, &values))
            {
                // One failed self-condition settles the answer at 0, and the callers here then
                // discard the list, although the walk continues.
                answer = 0;
                continue;
            }
            // The first list is taken whole, because intersecting with the still empty result
            // would leave nothing. After that {1, 2, 3} and {2, 3, 4} leave {2, 3}.
            if (haveSelfValues)
            {
                Intersect(list, values);
            }
            else
            {
                *list = values;
                haveSelfValues = true;
            }
        }
        else if (haveSelfValues || !condition->Evaluate())
        {
            // Reached when a gate fails, or without evaluating it when values were already found.
            // The nested configurations are then not asked. A failing gate ahead of the
            // self-conditions gives an empty list with answer 1, which is no error.
            return answer;
        }
    }
    std::vector<T> gathered;
    for (const auto& nested : m_nested)
    {
        std::vector<T> values;
        // A nested configuration that fails is left out without lowering the answer, unlike a
        // failing configuration in CParameterConfigurationSet::CollectAllowed.
        if (nested->CollectAllowed(entry, memberName, scale, &values))
        {
            Unite(&gathered, values);
        }
    }
    // With {2, 3} from the self-conditions, nested values {3, 5} leave {3}, while no nested values
    // leave {2, 3} untouched. Without self-conditions the nested values {3, 5} become the result
    // as they are.
    if (!haveSelfValues)
    {
        *list = gathered;
    }
    else if (!gathered.empty())
    {
        Intersect(list, gathered);
    }
    return answer;
}

const CParameterDefaultConfiguration* CParameterConfiguration::FindDefaultConfiguration(
    const CParameterEntry& entry, const CStdStr& memberName) const
{
    for (const auto& condition : m_conditions)
    {
        // Self-conditions are passed over, so the default found does not depend on the value the
        // entry holds now.
        if (!IsSelfCondition(*condition, entry, memberName) && !condition->Evaluate())
        {
            return nullptr;
        }
    }
    for (const auto& nested : m_nested)
    {
        // This level's default is chosen as soon as a direct child has a self-condition, whether
        // or not that child's gates hold. If there is no default here, the children are searched
        // in order and the first hit wins. A configuration without nested ones yields null even
        // when it holds a default.
        if (nested->HasSelfCondition(entry, memberName))
        {
            if (m_default)
            {
                return m_default.get();
            }
            break;
        }
    }
    for (const auto& nested : m_nested)
    {
        if (const CParameterDefaultConfiguration* found = nested->FindDefaultConfiguration(entry, memberName))
        {
            return found;
        }
    }
    return nullptr;
}

// --- CParameterConfigurationSet ---

CParameterConfigurationSet::CParameterConfigurationSet() = default;

CParameterConfigurationSet::~CParameterConfigurationSet() = default;

void CParameterConfigurationSet::CopyFrom(const CParameterConfigurationSet& other)
{
    if (&other != this)
    {
        m_uniqueID = other.m_uniqueID;
        ArchiveLists::CopyOwned(m_configurations, other.m_configurations);
    }
}

void CParameterConfigurationSet::Serialize(CArchive& archive)
{
    ArchiveLists::Guarded(
        archive,
        [&] {
            ArchiveLists::Field(archive, m_uniqueID);
            ArchiveLists::Owned(archive, m_configurations);
        },
        [&] {
            m_uniqueID.clear();
            m_configurations.clear();
        });
}

template <class T, class Scale>
int CParameterConfigurationSet::CollectAllowed(const CParameterEntry& entry, const CStdStr& memberName,
                                               const Scale& scale, std::vector<T>* list) const
{
    if (list == nullptr)
    {
        return 0;
    }
    list->clear();
    int answer = 1;
    for (const auto& configuration : m_configurations)
    {
        std::vector<T> values;
        if (configuration->CollectAllowed(entry, memberName, scale, &values))
        {
            Unite(list, values);
        }
        else
        {
            // The values of the other configurations stay in the list, so a caller can receive a
            // filled list together with 0.
            answer = 0;
        }
    }
    return answer;
}

// These lines also instantiate CParameterConfiguration::CollectAllowed for the same types, and
// each needs its counterpart for CParameterCondition::CollectMatching to link.
template int CParameterConfigurationSet::CollectAllowed(const CParameterEntry&, const CStdStr&, const SNumberScale&,
                                                        std::vector<double>*) const;
template int CParameterConfigurationSet::CollectAllowed(const CParameterEntry&, const CStdStr&, const SNumberScale&,
                                                        std::vector<int64_t>*) const;
template int CParameterConfigurationSet::CollectAllowed(const CParameterEntry&, const CStdStr&, const SNumberScale&,
                                                        std::vector<uint64_t>*) const;
template int CParameterConfigurationSet::CollectAllowed(const CParameterEntry&, const CStdStr&, const STextScale&,
                                                        std::vector<CStdStr>*) const;

// --- CParameterValueConverter ---

CParameterValueConverter::CParameterValueConverter(CParameterEntry& entry,
                                                   std::vector<std::unique_ptr<CParameterUnit>>* units)
    : m_entry(entry), m_units(units)
{
}

// The new number is value * old multiplier / new multiplier: 5 going from multiplier 1000 to 1
// becomes 5000, and 1499 going from 1 to 1000 gives 1.499, stored as 1.
int CParameterValueConverter::Convert()
{
    if (m_units == nullptr)
    {
        return 0;
    }
    const CParameterUnit* oldUnit = nullptr;
    const CParameterUnit* newUnit = nullptr;
    for (const auto& unit : *m_units)
    {
        // A changed unit that does not apply is the one being left, and a changed unit that
        // applies is the one being entered; the first of each kind in the list is taken.
        if (unit->IsChanged() && !unit->Applies(0) && oldUnit == nullptr)
        {
            oldUnit = unit.get();
        }
        if (unit->IsChanged() && unit->Applies(0) && newUnit == nullptr)
        {
            newUnit = unit.get();
        }
    }
    if (oldUnit == nullptr || newUnit == nullptr)
    {
        // The changed flags survive this exit, so a later call can still find the pair.
        return 0;
    }
    int answer = 0;
    int64_t value = 0;
    // A ratio cannot express a shift, so units with different offsets are not converted. Factor 1
    // and offset 0 read the number without scaling.
    if (oldUnit->GetOffset() == newUnit->GetOffset() && m_entry.GetValue().GetScaledInt64(1.0, 0.0, &value))
    {
        // The exact ratio, rounded to nearest once after the multiplication: a ratio rounded to
        // the decimal places first could turn every value into 0.
        const long double converted =
            std::roundl(static_cast<long double>(value) * oldUnit->GetMultiplier() / newUnit->GetMultiplier());
        int64_t result = 0;
        // Casting a number outside the int64_t range is undefined, and the limit lies just below
        // 2^63, about 9.223e18. The finite test also rejects the infinity or NaN that a new
        // multiplier of 0 produces.
        if (std::isfinite(static_cast<double>(converted)) && std::fabs(converted) < 9.2e18L)
        {
            result = static_cast<int64_t>(converted);
            if (m_entry.GetValue().SetScaledInt64(1.0, 0.0, result))
            {
                m_entry.ConformValue();
                answer = 1;
            }
        }
    }
    // Once a pair was found, the flags are cleared even if the value was not converted, so the
    // next call does not apply the same change again.
    for (const auto& unit : *m_units)
    {
        unit->ClearChanged();
    }
    return answer;
}
