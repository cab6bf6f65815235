/*
 * Answers which numbers, enumeration entries and texts a parameter or one of its members may take,
 * and within which limits. A range keeps lists of bounds; each bound is read with the unit's
 * factor and offset, snapped onto the grid and compared, and the tightest one is the limit. A set
 * picks the first range in force and gathers single values from its enumeration entries, its value
 * entries and its configuration sets. Default lookups search the same configuration sets. The add,
 * set and copy methods store clones, while the owning entry is only pointed to and is asked to
 * conform after a change.
 */
#include "parameters/model/ParameterAllowedValues.h"

#include "core/archive/Archive.h"
#include "parameters/model/ArchiveLists.h"
#include "parameters/model/ParameterCondition.h"
#include "parameters/model/ParameterConfigurationSet.h"
#include "parameters/model/ParameterEntry.h"
#include "parameters/model/ParameterEnumDataType.h"
#include "parameters/model/ParameterStructDataType.h"
#include "parameters/model/ScaledConversion.h"

#include <cmath>
#include <type_traits>

using namespace AllowedValueLists;

namespace
{
// x snapped onto the grid offset + k * factor, upwards or downwards. A quotient within rounding
// noise of a whole number counts as that number (1.006 / 0.001 is 1005.9999...).
double Snap(double x, double factor, double offset, bool upwards)
{
    // Without a grid step there is nothing to divide by, so x passes through unsnapped.
    if (factor == 0.0)
    {
        return x;
    }
    double steps = (x - offset) / factor;
    const double whole = std::round(steps);
    // The tolerance grows with the quotient and is at least 1e-9. Without it, a maximum of 1.006
    // with factor 0.001 would have its 1005.9999... steps floored to 1005 and lose a whole step.
    if (std::fabs(steps - whole) <= 1e-9 * std::fmax(1.0, std::fabs(steps)))
    {
        steps = whole;
    }
    // With factor 0.5 and offset 1, x = 1.7 lies at 1.4 steps: upwards that is 2 steps or 2.0,
    // downwards 1 step or 1.5.
    return (upwards ? std::ceil(steps) : std::floor(steps)) * factor + offset;
}

// The tightest bound of the list: the largest minimum (upwards) or the smallest maximum.
template <class Read>
bool Tightest(const std::vector<std::unique_ptr<CParameterValue>>& bounds, bool minimum, double* number,
              CStdStr* text, Read read)
{
    bool found = false;
    for (const auto& bound : bounds)
    {
        double x = 0.0;
        // An unreadable bound is skipped instead of failing the search, so one readable bound is
        // enough for an answer.
        if (!read(*bound, &x))
        {
            continue;
        }
        // The found flag is tested first because *number holds no bound until one has been taken.
        // A later bound that is equal does not replace the earlier one.
        if (!found || (minimum ? x > *number : x < *number))
        {
            *number = x;
            if (text != nullptr)
            {
                // The text is emptied once a bound is taken, and stays as the caller passed it
                // when none is.
                text->clear();
            }
            found = true;
        }
    }
    return found;
}

// Each bound is snapped before it is compared, so the tightest is chosen among grid values:
// minimums 1.2 and 1.4 with factor 0.5 and offset 0 both become 1.5.
bool TightestDouble(const std::vector<std::unique_ptr<CParameterValue>>& bounds, bool minimum, double factor,
                    double offset, double* number, CStdStr* text)
{
    return Tightest(bounds, minimum, number, text, [&](const CParameterValue& value, double* x) {
        if (!value.GetScaledDouble(factor, offset, x))
        {
            return false;
        }
        *x = Snap(*x, factor, offset, minimum);
        return true;
    });
}

// The integer variants snap the bound read in T and round the tightest one: the signed one halves
// away from zero, the unsigned one halves up and skips a bound that snaps below 0.
template <class T>
bool TightestInteger(const std::vector<std::unique_ptr<CParameterValue>>& bounds, bool minimum, double factor,
                     double offset, T* number, CStdStr* text)
{
    double x = 0.0;
    if (!Tightest(bounds, minimum, &x, text, [&](const CParameterValue& value, double* n) {
            T read = 0;
            if (!Read(value, factor, offset, &read))
            {
                return false;
            }
            *n = Snap(static_cast<double>(read), factor, offset, minimum);
            // With factor 10 and offset -5, a bound read as 1 lies at 0.6 steps. As a minimum it
            // snaps up to 5; as a maximum it snaps down to -5, which the unsigned variant skips so
            // that another bound can still win.
            return std::is_signed_v<T> || *n >= 0.0;
        }))
    {
        return false;
    }
    // The search compares in double and converts just the winning bound. A conversion that answers
    // 0 makes the whole lookup fail, even though a bound was found.
    if constexpr (std::is_signed_v<T>)
    {
        return RoundToInt64(x, number) != 0;
    }
    else
    {
        return RoundToUInt64(x, number) != 0;
    }
}

// The target is cleared before copying, so the two lists must be different vectors.
// CParameterAllowedValues::CopyFrom ensures this by returning early on a self-copy.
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

// --- CParameterRange ---

CParameterRange::CParameterRange() = default;

// Defined here and not in the header, which only forward-declares the conditional support:
// unique_ptr needs the complete type to delete it.
CParameterRange::~CParameterRange() = default;

void CParameterRange::CopyFrom(const CParameterRange& other)
{
    if (&other != this)
    {
        ArchiveLists::CopyOwned(m_minimums, other.m_minimums);
        ArchiveLists::CopyOwned(m_maximums, other.m_maximums);
        ArchiveLists::CopyOptional(m_conditionalSupport, other.m_conditionalSupport);
        m_conditionalSupportIDRef = other.m_conditionalSupportIDRef;
    }
}

// One sequence of calls serves both storing and loading, so its order is the archive layout.
// Moving a line would make existing archives load into the wrong fields.
void CParameterRange::Serialize(CArchive& archive)
{
    ArchiveLists::Owned(archive, m_minimums);
    ArchiveLists::Owned(archive, m_maximums);
    ArchiveLists::Optional(archive, m_conditionalSupport);
    ArchiveLists::Field(archive, m_conditionalSupportIDRef);
}

// A null number answers 0 before any bound is read. The true flag selects the largest minimum and
// upward snapping; GetMaximum passes false for the opposite.
int CParameterRange::GetMinimum(double factor, double offset, double* number, CStdStr* text) const
{
    return number != nullptr && TightestDouble(m_minimums, true, factor, offset, number, text);
}

int CParameterRange::GetMaximum(double factor, double offset, double* number, CStdStr* text) const
{
    return number != nullptr && TightestDouble(m_maximums, false, factor, offset, number, text);
}

// The type of number selects the signed path. This variant has no text to empty, hence the
// nullptr.
int CParameterRange::GetMinimum(double factor, double offset, int64_t* number) const
{
    return number != nullptr && TightestInteger(m_minimums, true, factor, offset, number, nullptr);
}

int CParameterRange::GetMaximum(double factor, double offset, int64_t* number) const
{
    return number != nullptr && TightestInteger(m_maximums, false, factor, offset, number, nullptr);
}

int CParameterRange::GetMinimum(double factor, double offset, uint64_t* number, CStdStr* text) const
{
    return number != nullptr && TightestInteger(m_minimums, true, factor, offset, number, text);
}

int CParameterRange::GetMaximum(double factor, double offset, uint64_t* number, CStdStr* text) const
{
    return number != nullptr && TightestInteger(m_maximums, false, factor, offset, number, text);
}

int CParameterRange::GetLimits(double factor, double offset, double* minimum, double* maximum, CStdStr* minimumText,
                               CStdStr* maximumText) const
{
    const int found = GetMinimum(factor, offset, minimum, minimumText);
    // GetMaximum stands first so that a missing minimum cannot short-circuit it: an available
    // maximum is still filled in, while the answer is 1 only when both bounds were found.
    return GetMaximum(factor, offset, maximum, maximumText) && found;
}

int CParameterRange::GetLimits(double factor, double offset, int64_t* minimum, int64_t* maximum) const
{
    const int found = GetMinimum(factor, offset, minimum);
    return GetMaximum(factor, offset, maximum) && found;
}

int CParameterRange::GetLimits(double factor, double offset, uint64_t* minimum, uint64_t* maximum,
                               CStdStr* minimumText, CStdStr* maximumText) const
{
    const int found = GetMinimum(factor, offset, minimum, minimumText);
    return GetMaximum(factor, offset, maximum, maximumText) && found;
}

bool CParameterRange::IsInForce() const
{
    // Only the condition object can hold the range back; an id in m_conditionalSupportIDRef is not
    // consulted here.
    return !m_conditionalSupport || m_conditionalSupport->IsSupported();
}

// --- CParameterAllowedValues ---

CParameterAllowedValues::CParameterAllowedValues() = default;

CParameterAllowedValues::~CParameterAllowedValues() = default;

void CParameterAllowedValues::SetConditionalSupport(const CParameterConditionalSupport* support)
{
    // The clone is made before reset deletes the old support, so passing the set's own support
    // works too.
    m_conditionalSupport.reset(support != nullptr ? support->Clone() : nullptr);
}

void CParameterAllowedValues::SetMember(const CParameterStructVariable* member)
{
    m_member.reset(member != nullptr ? member->Clone() : nullptr);
}

// Empties the contents but keeps m_owner, so a set that is reset and filled again still reports to
// the same entry.
void CParameterAllowedValues::Reset()
{
    m_uniqueID.clear();
    m_varDeclarationIDRef.clear();
    m_member.reset();
    m_ranges.clear();
    m_values.clear();
    m_enumEntries.clear();
    m_enumEntryIDRefs.clear();
    m_configurationSets.clear();
    m_configurationSetIDRefs.clear();
    m_userLevelIDRefs.clear();
    m_conditionalSupport.reset();
    m_conditionalSupportIDRef.clear();
}

void CParameterAllowedValues::CopyFrom(const CParameterAllowedValues& other)
{
    if (&other == this)
    {
        return;
    }
    m_uniqueID = other.m_uniqueID;
    m_varDeclarationIDRef = other.m_varDeclarationIDRef;
    m_member.reset(other.m_member ? other.m_member->Clone() : nullptr);
    ArchiveLists::CopyOwned(m_ranges, other.m_ranges);
    ArchiveLists::CopyOwned(m_values, other.m_values);
    CopyEnumEntries(m_enumEntries, other.m_enumEntries);
    m_enumEntryIDRefs = other.m_enumEntryIDRefs;
    ArchiveLists::CopyOwned(m_configurationSets, other.m_configurationSets);
    m_configurationSetIDRefs = other.m_configurationSetIDRefs;
    m_userLevelIDRefs = other.m_userLevelIDRefs;
    ArchiveLists::CopyOptional(m_conditionalSupport, other.m_conditionalSupport);
    m_conditionalSupportIDRef = other.m_conditionalSupportIDRef;
}

// The order of the fields is the archive layout for both directions; the member comes before the
// declaration id here, unlike in CopyFrom. A set loaded into a new object has no owner until
// SetOwner is called, and until then Update has nothing to adjust.
void CParameterAllowedValues::Serialize(CArchive& archive)
{
    ArchiveLists::Guarded(
        archive,
        [&] {
            ArchiveLists::Field(archive, m_uniqueID);
            ArchiveLists::Optional(archive, m_member);
            ArchiveLists::Field(archive, m_varDeclarationIDRef);
            ArchiveLists::Owned(archive, m_ranges);
            ArchiveLists::Owned(archive, m_values);
            ArchiveLists::Owned(archive, m_enumEntries);
            ArchiveLists::Plain(archive, m_enumEntryIDRefs);
            ArchiveLists::Owned(archive, m_configurationSets);
            ArchiveLists::Plain(archive, m_configurationSetIDRefs);
            ArchiveLists::Plain(archive, m_userLevelIDRefs);
            ArchiveLists::Optional(archive, m_conditionalSupport);
            ArchiveLists::Field(archive, m_conditionalSupportIDRef);
        },
        [&] { Reset(); });
}

int CParameterAllowedValues::SetAttributes(const CStdStr& uniqueID, const CStdStr& varDeclarationIDRef,
                                           const CParameterConditionalSupport* conditionalSupport,
                                           const CStdStr& conditionalSupportIDRef)
{
    m_uniqueID = uniqueID;
    m_varDeclarationIDRef = varDeclarationIDRef;
    m_conditionalSupport.reset();
    // A support without a unique id counts as none, which leaves the set unconditionally in force.
    if (conditionalSupport != nullptr && !conditionalSupport->GetUniqueID().empty())
    {
        m_conditionalSupport.reset(conditionalSupport->Clone());
    }
    m_conditionalSupportIDRef = conditionalSupportIDRef;
    return 1;
}

// Reaches the range bounds and the value entries; enumeration entries and configuration sets keep
// the types they have.
int CParameterAllowedValues::SetDataType(const CParameterDataType* dataType)
{
    int answer = 1;
    auto retype = [&](std::vector<std::unique_ptr<CParameterValue>>& values) {
        for (const auto& value : values)
        {
            // A refusal is remembered but does not stop the loop, so the remaining values still
            // get the type and the set may end up partly retyped.
            if (!value->SetDataType(dataType))
            {
                answer = 0;
            }
        }
    };
    for (const auto& range : m_ranges)
    {
        retype(range->Minimums());
        retype(range->Maximums());
    }
    retype(m_values);
    return answer;
}

int CParameterAllowedValues::AddConfigurationSet(const CParameterConfigurationSet& set)
{
    auto copy = std::make_unique<CParameterConfigurationSet>();
    copy->CopyFrom(set);
    m_configurationSets.push_back(std::move(copy));
    return 1;
}

int CParameterAllowedValues::AddValue(const CParameterValue& value)
{
    m_values.emplace_back(CParameterValue::Clone(value));
    return 1;
}

int CParameterAllowedValues::AddEnumEntry(const CParameterEnumEntry& entry)
{
    m_enumEntries.emplace_back(entry.Clone());
    return 1;
}

// List order decides when several ranges are in force. The returned pointer stays owned by this
// set and is valid only as long as that range is.
const CParameterRange* CParameterAllowedValues::FindActiveRange() const
{
    for (const auto& range : m_ranges)
    {
        if (range->IsInForce())
        {
            return range.get();
        }
    }
    return nullptr;
}

bool CParameterAllowedValues::IsInForce() const
{
    return !m_conditionalSupport || m_conditionalSupport->IsSupported();
}

// A source that cannot be read turns the answer to 0 but does not end the collection, so on 0 the
// list may still hold a partial result. Callers that need the complete list must check the answer.
template <class T, class Scale>
int CParameterAllowedValues::CollectAllowed(const CParameterEntry& entry, const Scale& scale,
                                            std::vector<T>* list) const
{
    if (list == nullptr)
    {
        return 0;
    }
    list->clear();
    int answer = 1;
    for (const auto& enumEntry : m_enumEntries)
    {
        if (!AllowedValueLists::AddEnumEntry(*enumEntry, scale, list))
        {
            answer = 0;
        }
    }
    for (const auto& value : m_values)
    {
        if (!AllowedValueLists::AddValue(*value, scale, list))
        {
            answer = 0;
        }
    }
    for (const auto& set : m_configurationSets)
    {
        // Each configuration set fills its own vector, so whatever a failing set has gathered is
        // dropped and does not reach the caller's list.
        std::vector<T> values;
        if (set->CollectAllowed(entry, m_varDeclarationIDRef, scale, &values))
        {
            Unite(list, values);
        }
        else
        {
            answer = 0;
        }
    }
    return answer;
}

// The template body lives in this file, so other files can link only against the combinations
// instantiated here: three number types with SNumberScale and texts with STextScale. A further
// type needs its own line.
template int CParameterAllowedValues::CollectAllowed(const CParameterEntry&, const SNumberScale&,
                                                     std::vector<double>*) const;
template int CParameterAllowedValues::CollectAllowed(const CParameterEntry&, const SNumberScale&,
                                                     std::vector<int64_t>*) const;
template int CParameterAllowedValues::CollectAllowed(const CParameterEntry&, const SNumberScale&,
                                                     std::vector<uint64_t>*) const;
template int CParameterAllowedValues::CollectAllowed(const CParameterEntry&, const STextScale&,
                                                     std::vector<CStdStr>*) const;

// The first match wins, in the order of the sets and then of the configurations within a set. The
// result remains owned by its configuration.
const CParameterDefaultConfiguration* CParameterAllowedValues::FindDefaultConfiguration(
    const CParameterEntry& entry) const
{
    for (const auto& set : m_configurationSets)
    {
        for (const auto& configuration : set->Configurations())
        {
            if (const CParameterDefaultConfiguration* found =
                    configuration->FindDefaultConfiguration(entry, m_varDeclarationIDRef))
            {
                return found;
            }
        }
    }
    return nullptr;
}

const CParameterDefaultCondition* CParameterAllowedValues::FindDefaultCondition(const CParameterEntry& entry) const
{
    const CParameterDefaultConfiguration* configuration = FindDefaultConfiguration(entry);
    if (configuration == nullptr)
    {
        return nullptr;
    }
    for (const auto& condition : configuration->Conditions())
    {
        const CParameterReference& reference = condition->GetReference();
        // A default configuration can list conditions for several parameters, or for several
        // members of one, so both the target and the declaration id must match.
        if (entry.IsSameParameter(reference.GetTarget()) &&
            reference.GetVarDeclarationIDRef() == m_varDeclarationIDRef)
        {
            return condition.get();
        }
    }
    return nullptr;
}

int CParameterAllowedValues::Update()
{
    // Without an owner there is no value to bring back inside the limits, which counts as success.
    if (m_owner == nullptr)
    {
        return 1;
    }
    return m_owner->ConformAfterChange(m_varDeclarationIDRef);
}
