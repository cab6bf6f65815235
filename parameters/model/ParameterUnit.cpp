/*
 * Decides whether a unit applies to a parameter or to one of its structure members, and passes a
 * change on to the owner or to the member's observers. A configuration compares referenced
 * parameters with wanted values, and the unit combines its result with an optional conditional
 * support. ResolveReferences gives literals the type of their target, so it belongs before
 * Evaluate. Evaluated results are kept, which lets Refresh compare the last state with a new one.
 * A physical quantity groups owned units under a type code.
 */
#include "parameters/model/ParameterUnit.h"

#include "core/archive/Archive.h"
#include "core/text/DataConversionHelper.h"
#include "parameters/model/ArchiveLists.h"
#include "parameters/model/ParameterCondition.h"
#include "parameters/model/ParameterDictionary.h"
#include "parameters/model/ParameterEntry.h"
#include "parameters/model/ParameterEnumDataType.h"
#include "parameters/model/ParameterStructDataType.h"

#include <array>
#include <cmath>
#include <cstdlib>
#include <utility>

// --- CConfiguration ---

CConfiguration::CConfiguration() = default;

CConfiguration::~CConfiguration() = default;

int CConfiguration::SetAttributes(const CStdStr& uniqueID, const CStdStr& label, const CStdStr& description)
{
    // Read before RemoveAll, so that the new label and description are entered under the language
    // in use until now.
    const CStdStr language = m_labels.GetLanguage();
    m_uniqueID = uniqueID;
    m_labels.RemoveAll();
    m_labels.SetLabel(language, label, 1);
    m_labels.SetDescription(language, description, 1);
    return 1;
}

void CConfiguration::CopyFrom(const CConfiguration& other)
{
    if (&other != this)
    {
        m_uniqueID = other.m_uniqueID;
        m_active = other.m_active;
        m_labels.CopyFrom(other.m_labels);
        ArchiveLists::CopyOwned(m_values, other.m_values);
    }
}

CConfiguration* CConfiguration::Clone() const
{
    auto* clone = new CConfiguration();
    clone->CopyFrom(*this);
    return clone;
}

// The same calls serve storing and loading, so their order is the archive layout.
void CConfiguration::Serialize(CArchive& archive)
{
    ArchiveLists::Field(archive, m_uniqueID);
    ArchiveLists::Field(archive, m_active);
    m_labels.Serialize(archive);
    ArchiveLists::Owned(archive, m_values);
}

// Failures lower the answer to 0 but do not end the loop, so the remaining values still get
// resolved. Each value's own reference comes first, because the type of a literal is taken from
// the target found through it.
int CConfiguration::ResolveReferences(CParameterDictionary& dictionary, CParameterDependencies* dependent)
{
    int answer = 1;
    for (const auto& value : m_values)
    {
        if (!dictionary.ResolveReference(value->GetReference(), dependent))
        {
            answer = 0;
        }
        CParameterValue* configured = value->GetValue();
        if (configured == nullptr)
        {
            continue;
        }
        if (configured->IsReference())
        {
            if (!dictionary.ResolveReference(*configured->GetReference(), dependent))
            {
                answer = 0;
            }
        }
        else if (const CParameterEntry* target = value->GetReference().GetTarget())
        {
            // A literal compares as a number of the configured parameter's type.
            const CStdStr& member = value->GetReference().GetVarDeclarationIDRef();
            // With a member named, the type is that of the member and not of the whole structure.
            configured->SetDataType(member.empty() ? target->GetValue().GetDataType()
                                                   : target->GetStructMemberType(member));
        }
    }
    return answer;
}

// All values must match, so a configuration without values is active. The first mismatch ends the
// loop, and later values are then neither refreshed nor read. The result is kept for callers that
// do not ask for a new evaluation.
int CConfiguration::Evaluate()
{
    m_active = 1;
    for (const auto& value : m_values)
    {
        CParameterReference& reference = value->GetReference();
        if (CParameterEntry* target = reference.GetTarget())
        {
            // Done before the scaled value is read, so that the comparison uses the target's
            // current unit.
            target->RefreshUnits(CStdStr());
        }
        double actual = 0.0;
        bool matches = reference.GetScaledDouble(1.0, 0.0, &actual) != 0;
        if (matches)
        {
            double wanted = 0.0;
            if (value->GetValue() != nullptr)
            {
                if (!value->GetValue()->GetDouble(&wanted))
                {
                    // A wanted value that yields no number is compared as 0.0.
                    wanted = 0.0;
                }
                matches = wanted == actual;
            }
            else
            {
                matches = false;
            }
            // The enum entry is a second chance when the value is absent or differs: with an
            // actual 3.0, a value of 2 fails, but an entry of 3 still matches. The comparison is
            // exact, without tolerance.
            if (!matches && value->GetEnumEntry() != nullptr)
            {
                matches = value->GetEnumEntry()->value.GetDouble(&wanted) && wanted == actual;
            }
        }
        if (!matches)
        {
            m_active = 0;
            break;
        }
    }
    return m_active;
}

// --- CParameterUnit ---

CParameterUnit::CParameterUnit() = default;

CParameterUnit::~CParameterUnit() = default;

// Reports 1 whatever Refresh finds, since a changed unit is not a failure.
int CParameterUnit::Update()
{
    Refresh();
    return 1;
}

CParameterUnit* CParameterUnit::Clone() const
{
    auto* clone = new CParameterUnit();
    clone->CopyFrom(*this);
    return clone;
}

void CParameterUnit::SetConditionalSupport(const CParameterConditionalSupport* support)
{
    m_conditionalSupport.reset(support != nullptr ? support->Clone() : nullptr);
}

// Leaves m_owner alone, so a unit that is reset still belongs to its entry.
void CParameterUnit::Reset()
{
    m_uniqueID.clear();
    m_varDeclarationIDRef.clear();
    m_conditionalSupportIDRef.clear();
    m_labels.RemoveAll();
    m_multiplier = 1.0;
    m_offset = 0.0;
    m_decimalPlaces = 0;
    m_roundingIncrement = 0.0;
    m_changed = 0;
    m_configuration.reset();
    m_conditionalSupport.reset();
}

int CParameterUnit::SetAttributes(const CStdStr& uniqueID, const CStdStr& varDeclarationIDRef, const CLabels& labels,
                                  const CStdStr& multiplier, const CStdStr& decimalPlaces, const CStdStr& offset,
                                  const CStdStr& roundingIncrement,
                                  const CParameterConditionalSupport* conditionalSupport,
                                  const CStdStr& conditionalSupportIDRef)
{
    m_uniqueID = uniqueID;
    m_varDeclarationIDRef = varDeclarationIDRef;
    m_labels.CopyFrom(labels);
    m_multiplier = LeadingNumber(multiplier);
    m_offset = LeadingNumber(offset);
    m_roundingIncrement = LeadingNumber(roundingIncrement);
    // Without an explicit count the places follow from the multiplier and offset texts, which is
    // why the original texts are needed here and not the parsed numbers. An explicit text is read
    // up to its first non-digit; one with no leading number gives 0.
    m_decimalPlaces = decimalPlaces.empty() ? static_cast<int32_t>(MaxDecimalPlaces(multiplier, offset))
                                            : static_cast<int32_t>(std::strtol(decimalPlaces.c_str(), nullptr, 10));
    m_conditionalSupport.reset();
    // A support without a unique ID is treated as none, and IsSupported then answers 1 for the
    // matching name. SetConditionalSupport does not make this check.
    if (conditionalSupport != nullptr && !conditionalSupport->GetUniqueID().empty())
    {
        m_conditionalSupport.reset(conditionalSupport->Clone());
    }
    m_conditionalSupportIDRef = conditionalSupportIDRef;
    return 1;
}

void CParameterUnit::SetConfiguration(const CConfiguration* configuration)
{
    m_configuration.reset(configuration != nullptr ? configuration->Clone() : nullptr);
}

// m_owner and m_changed are not copied: they describe the place and state of one unit, not its
// definition.
void CParameterUnit::CopyFrom(const CParameterUnit& other)
{
    if (&other == this)
    {
        return;
    }
    m_uniqueID = other.m_uniqueID;
    m_varDeclarationIDRef = other.m_varDeclarationIDRef;
    m_labels.CopyFrom(other.m_labels);
    m_multiplier = other.m_multiplier;
    m_offset = other.m_offset;
    m_decimalPlaces = other.m_decimalPlaces;
    m_roundingIncrement = other.m_roundingIncrement;
    ArchiveLists::CopyOptional(m_configuration, other.m_configuration);
    ArchiveLists::CopyOptional(m_conditionalSupport, other.m_conditionalSupport);
    m_conditionalSupportIDRef = other.m_conditionalSupportIDRef;
}

void CParameterUnit::Serialize(CArchive& archive)
{
    ArchiveLists::Guarded(
        archive,
        [&] {
            ArchiveLists::Field(archive, m_uniqueID);
            ArchiveLists::Field(archive, m_varDeclarationIDRef);
            m_labels.Serialize(archive);
            ArchiveLists::Field(archive, m_multiplier);
            ArchiveLists::Field(archive, m_offset);
            ArchiveLists::Field(archive, m_decimalPlaces);
            ArchiveLists::Field(archive, m_roundingIncrement);
            ArchiveLists::Optional(archive, m_configuration);
            ArchiveLists::Optional(archive, m_conditionalSupport);
            ArchiveLists::Field(archive, m_conditionalSupportIDRef);
        },
        [&] { Reset(); });
}

// The name must equal the unit's member reference; an empty name therefore fits only a unit for
// the whole value. With reevaluate 0 the last result of the support is returned, without a new
// evaluation.
int CParameterUnit::IsSupported(const CStdStr& name, int reevaluate)
{
    if (name != m_varDeclarationIDRef)
    {
        return 0;
    }
    if (!m_conditionalSupport)
    {
        return 1;
    }
    if (reevaluate)
    {
        m_conditionalSupport->Evaluate();
    }
    return m_conditionalSupport->IsSupported();
}

int CParameterUnit::IsConfigurationActive(const CStdStr& name, int reevaluate)
{
    if (name != m_varDeclarationIDRef)
    {
        return 0;
    }
    if (!m_configuration)
    {
        // No configuration means no restriction, just as a missing support does in IsSupported.
        return 1;
    }
    return reevaluate ? m_configuration->Evaluate() : m_configuration->IsActive();
}

int CParameterUnit::AppliesTo(const CStdStr& name, int reevaluate)
{
    // The configuration is asked first. If it is inactive, IsSupported is not called, so the
    // support is not evaluated even with reevaluate 1.
    return IsConfigurationActive(name, reevaluate) && IsSupported(name, reevaluate) ? 1 : 0;
}

int CParameterUnit::Applies(int reevaluate)
{
    return AppliesTo(CStdStr(), reevaluate);
}

// Detects a change of state and reports it once. Without an owner nothing is evaluated, as there
// is no entry to inform.
int CParameterUnit::Refresh()
{
    if (m_owner == nullptr)
    {
        return 1;
    }
    // The kept state must be read first, because the second call overwrites it. If the unit
    // applied before and its configuration now fails, this gives 1 and then 0.
    const int before = AppliesTo(m_varDeclarationIDRef, 0);
    const int after = AppliesTo(m_varDeclarationIDRef, 1);
    if (before == after)
    {
        return 1;
    }
    m_changed = 1;
    // A unit of a structure member concerns only that member's observers; a unit of the whole
    // value makes the owner convert. If the member is not found, only m_changed records the
    // change.
    if (!m_varDeclarationIDRef.empty())
    {
        if (CParameterStructVariable* member = m_owner->FindStructMember(m_varDeclarationIDRef))
        {
            member->NotifyAllObservers(m_owner);
        }
        return 1;
    }
    m_owner->ConvertUnitChange();
    return 1;
}

// --- CParameterPhysicalQuantity ---

CParameterPhysicalQuantity::CParameterPhysicalQuantity() = default;

CParameterPhysicalQuantity::~CParameterPhysicalQuantity() = default;

CParameterPhysicalQuantity* CParameterPhysicalQuantity::Clone() const
{
    auto* clone = new CParameterPhysicalQuantity();
    clone->CopyFrom(*this);
    return clone;
}

// "Velocity" gives 4. An unknown text also discards the previous type by setting 0, unlike
// CParameterSpinnerMode::SetMode, which changes nothing.
int CParameterPhysicalQuantity::SetType(const CStdStr& type)
{
    constexpr std::array<std::pair<const char*, int32_t>, 5> kTypes = {
        {{"Current", 1}, {"Torque", 2}, {"Acceleration", 3}, {"Velocity", 4}, {"Position", 5}}};
    for (const auto& [name, code] : kTypes)
    {
        if (type == name)
        {
            m_type = code;
            return 1;
        }
    }
    m_type = 0;
    return 0;
}

void CParameterPhysicalQuantity::CopyFrom(const CParameterPhysicalQuantity& other)
{
    if (&other == this)
    {
        return;
    }
    m_uniqueID = other.m_uniqueID;
    m_type = other.m_type;
    m_labels.CopyFrom(other.m_labels);
    m_units.clear();
    for (const auto& unit : other.m_units)
    {
        // Each unit is cloned, so the two quantities share none, and the clones do not take over
        // the owner of the source units.
        m_units.emplace_back(unit->Clone());
    }
}
