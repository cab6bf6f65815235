// CEddFile: the link pass. After the whole description is read, every reference text is replaced
// by a copy of the object it names (data types, structure members, enumeration entries,
// templates, units); a text that names nothing leaves its object as read and makes the answer
// false, and the pass goes on.
#include "parameters/description/EddFile.h"

#include "parameters/description/ApplicationProcess.h"
#include "parameters/description/DataRecorder.h"
#include "parameters/description/DataRecorderList.h"
#include "parameters/description/DeviceManager.h"
#include "parameters/description/ParameterCommError.h"
#include "parameters/description/ParameterGroups.h"
#include "parameters/description/ParameterUnits.h"
#include "parameters/description/ParameterUnitsList.h"
#include "parameters/model/ParameterAllowedValues.h"
#include "parameters/model/ParameterArrayDataType.h"
#include "parameters/model/ParameterCondition.h"
#include "parameters/model/ParameterConfigurationSet.h"
#include "parameters/model/ParameterDataTypes.h"
#include "parameters/model/ParameterDictionary.h"
#include "parameters/model/ParameterEntry.h"
#include "parameters/model/ParameterEnumDataType.h"
#include "parameters/model/ParameterFlags.h"
#include "parameters/model/ParameterMathFunction.h"
#include "parameters/model/ParameterReference.h"
#include "parameters/model/ParameterStructDataType.h"
#include "parameters/model/ParameterTemplates.h"
#include "parameters/model/ParameterUnit.h"

#include <set>

namespace
{
// The member name of a value that stands for the whole value.
const CStdStr kWholeValue;

// Searches from the front and returns the first match, or null when there is none. The object
// still belongs to the list, so the pointer is good only while the list keeps it.
template <class T>
T* FindByUniqueID(const std::vector<std::unique_ptr<T>>& list, const CStdStr& uniqueID)
{
    for (const auto& item : list)
    {
        if (item->GetUniqueID() == uniqueID)
        {
            return item.get();
        }
    }
    return nullptr;
}
} // namespace

// All four parts must be given; otherwise nothing is linked and the answer is false. identity is
// only checked for presence. The application process is linked first, then the device manager,
// then the dictionary resolves its references, and the recorders bind at the end.
bool CEddFile::ResolveReferences(CDeviceIdentity* identity, CDeviceManager* manager, CDeviceHardware* hardware,
                                 CApplicationProcess* process)
{
    bool linked = false;
    bool bound = false;
    if (identity != nullptr && manager != nullptr && hardware != nullptr && process != nullptr)
    {
        linked = ResolveApplicationProcess(process->GetDataTypes(), process->GetUnits(), process->GetTemplates(),
                                           process->GetDictionary(), process->GetGroups(), manager->GetCommErrors());
        // The call stands before && linked so that the device manager is linked even if the
        // application process had failures. The recorders below are handled the same way.
        linked = ResolveDeviceManager(*manager, *hardware, *process) && linked;
        bound = process->GetDictionary().ResolveAllReferences() != 0;
        // Every recorder binds its channels and triggers again (not only the first).
        for (const auto& recorder : manager->GetDataRecorders().GetRecorders())
        {
            bound = recorder->Bind() != 0 && bound;
        }
    }
    // Done on every path, also when a part was null, so the reader does not keep a cursor or
    // language from this description.
    m_handle.ResetCursor();
    m_language.clear();
    return linked && bound;
}

// Lends its arguments to the Link methods through members for the length of this call. Most of
// those methods use the members without a null check, so they may run only between the assignments
// and the resets below.
bool CEddFile::ResolveApplicationProcess(CParameterDataTypes& types, CParameterUnitsList& units,
                                         CParameterTemplates& templates, CParameterDictionary& dictionary,
                                         CParameterGroups& groups, const CCommErrors& commErrors)
{
    m_types = &types;
    m_units = &units;
    m_templates = &templates;
    m_dictionary = &dictionary;
    m_commErrors = &commErrors;
    // Data types come first because the entries linked next take their types from this list and
    // should find the array elements and structure members already in place.
    bool good = ResolveDataTypes(types);
    auto iterator = dictionary.CreateIterator();
    for (iterator->First(); !iterator->IsDone(); iterator->Next())
    {
        // A position of the iterator without an entry is skipped and does not count as a failure.
        if (CParameterEntry* entry = iterator->Current())
        {
            good = LinkParameterEntry(*entry) && good;
        }
    }
    for (const auto& group : groups.Groups())
    {
        good = group->BuildParameterList(dictionary) && good;
    }
    // These are the units in the list itself. The units held by the entries are linked separately
    // in LinkParameterEntry.
    for (const auto& unitsGroup : units.Groups())
    {
        for (const auto& quantity : unitsGroup->PhysicalQuantities())
        {
            for (const auto& unit : quantity->Units())
            {
                good = LinkUnit(*unit) && good;
            }
        }
    }
    // The members do not own these objects, so they are reset before the caller can destroy what
    // they point to.
    m_types = nullptr;
    m_units = nullptr;
    m_templates = nullptr;
    m_dictionary = nullptr;
    m_commErrors = nullptr;
    return good;
}

// Arrays are handled before structures, so a structure member that names an array finds it with
// its element type already set.
bool CEddFile::ResolveDataTypes(CParameterDataTypes& types)
{
    bool good = true;
    for (const auto& array : types.GetArrays())
    {
        // No ID text means there is nothing to look up, and the array stays as read.
        if (array->GetDataTypeIDRef().empty())
        {
            continue;
        }
        const CParameterDataType* found = types.FindDataType(array->GetDataTypeIDRef());
        // Refuses an unknown ID, an array that names itself as its element, and a type whose code
        // is 0. The array is left as read and the loop goes on.
        if (found == nullptr || found == array.get() || found->GetTypeCode() == 0)
        {
            good = false;
            continue;
        }
        std::unique_ptr<CParameterDataType> element(found->Clone());
        // SetArray takes all properties at once, so the array's own ID, limits and reference text
        // are handed back unchanged and only the element type is new.
        array->SetArray(array->GetUniqueID(), array->GetLowerLimit(), array->GetUpperLimit(), element.get(),
                        array->GetDataTypeIDRef());
    }
    for (const auto& structType : types.GetStructs())
    {
        for (const auto& member : structType->GetVariables())
        {
            if (member->GetDataTypeIDRef().empty())
            {
                continue;
            }
            const CParameterDataType* found = types.FindDataType(member->GetDataTypeIDRef());
            // A structure may not be the type of its own member. good stands last in the chain, so
            // every member is tried even after an earlier failure.
            good = found != nullptr && found != structType.get() && member->SetDataType(found) != 0 && good;
        }
    }
    return good;
}

// Gives null for an empty ID and also outside the link pass, when m_types is not set.
const CParameterDataType* CEddFile::FindTypeOrNull(const CStdStr& uniqueID) const
{
    return uniqueID.empty() || m_types == nullptr ? nullptr : m_types->FindDataType(uniqueID);
}

// The order matters: the data type is set first because LinkValue asks the entry for it, and
// references to sets and units are turned into objects before the loops that link those objects.
// Failures are collected in good while the rest is still linked.
bool CEddFile::LinkParameterEntry(CParameterEntry& entry)
{
    bool good = true;
    if (!entry.GetDataTypeIDRef().empty())
    {
        // An unknown ID reaches SetDataType as null, and its result decides whether this counts as
        // linked.
        good = entry.SetDataType(FindTypeOrNull(entry.GetDataTypeIDRef())) != 0;
    }
    if (!entry.GetFlagsIDRef().empty())
    {
        const CParameterFlags* flags = m_templates->FindFlags(entry.GetFlagsIDRef());
        std::unique_ptr<CParameterFlags> copy(flags != nullptr ? flags->Clone() : nullptr);
        good = copy != nullptr && entry.SetFlags(*copy) != 0 && good;
    }
    for (const CStdStr& uniqueIDRef : entry.AllowedValuesIDRefs())
    {
        const CParameterAllowedValues* set = FindByUniqueID(m_templates->AllowedValues(), uniqueIDRef);
        good = set != nullptr && entry.AddAllowedValues(*set) != 0 && good;
    }
    // Covers the sets that were in the entry from the start as well as those just added from the
    // templates.
    for (const auto& set : entry.AllowedValues())
    {
        good = LinkAllowedValues(*set, &entry) && good;
    }
    for (const CStdStr& uniqueIDRef : entry.UnitIDRefs())
    {
        const CParameterUnit* unit = m_units->FindUnit(uniqueIDRef);
        good = unit != nullptr && entry.AddUnit(*unit) != 0 && good;
    }
    for (const CStdStr& uniqueIDRef : entry.UnitPhysicalQuantityIDRefs())
    {
        CParameterPhysicalQuantity* quantity = nullptr;
        for (const auto& group : m_units->Groups())
        {
            // Keeps the first hit: once quantity is set, later groups are not searched any more.
            quantity = quantity != nullptr ? quantity : FindByUniqueID(group->PhysicalQuantities(), uniqueIDRef);
        }
        if (quantity == nullptr)
        {
            good = false;
            continue;
        }
        // Naming a physical quantity brings in all its units, so a quantity with three units leads
        // to three AddUnit calls.
        for (const auto& unit : quantity->Units())
        {
            entry.AddUnit(*unit);
        }
    }
    // Must follow both loops above. The list's own units are linked only after all entries, so the
    // ones added here still carry unresolved references.
    for (const auto& unit : entry.Units())
    {
        good = LinkUnit(*unit) && good;
    }
    for (const auto& value : entry.DefaultValues())
    {
        good = LinkValue(*value, &entry, kWholeValue) && good;
        // The named support is set first and then linked by the next block, which also handles a
        // support that was given in place. An unknown ID keeps whatever support the value had and
        // makes the answer false.
        if (!value->GetConditionalSupportIDRef().empty())
        {
            const CParameterConditionalSupport* support = m_templates->FindConditionalSupport(value->GetConditionalSupportIDRef());
            good = support != nullptr && good;
            if (support != nullptr)
            {
                value->SetConditionalSupport(support);
            }
        }
        if (value->GetConditionalSupport() != nullptr)
        {
            good = LinkConditionalSupport(*value->GetConditionalSupport()) && good;
        }
    }
    if (!entry.GetConditionalSupportIDRef().empty())
    {
        const CParameterConditionalSupport* support = m_templates->FindConditionalSupport(entry.GetConditionalSupportIDRef());
        good = support != nullptr && good;
        if (support != nullptr)
        {
            entry.SetConditionalSupport(support);
        }
    }
    if (entry.GetConditionalSupport() != nullptr)
    {
        good = LinkConditionalSupport(*entry.GetConditionalSupport()) && good;
    }
    return good;
}

// Used for the units of the list and for those of each entry. A unit without a configuration or
// conditional support has nothing to link and counts as good.
bool CEddFile::LinkUnit(CParameterUnit& unit)
{
    bool good = unit.GetConfiguration() == nullptr || LinkConfigurationValues(*unit.GetConfiguration());
    if (!unit.GetConditionalSupportIDRef().empty())
    {
        const CParameterConditionalSupport* support = m_templates->FindConditionalSupport(unit.GetConditionalSupportIDRef());
        good = support != nullptr && good;
        if (support != nullptr)
        {
            unit.SetConditionalSupport(support);
        }
    }
    if (unit.GetConditionalSupport() != nullptr)
    {
        good = LinkConditionalSupport(*unit.GetConditionalSupport()) && good;
    }
    return good;
}

// entry is the parameter the set belongs to and supplies the types of its values. When the set is
// limited to one structure member, that member's name is passed down so that values get the
// member's type and not that of the whole parameter.
bool CEddFile::LinkAllowedValues(CParameterAllowedValues& set, CParameterEntry* entry)
{
    bool good = true;
    const CStdStr member = set.GetVarDeclarationIDRef();
    if (!member.empty())
    {
        const CParameterStructVariable* variable = m_types->FindStructVariable(member);
        // A variable that was found but has no uniqueID of its own is a failure and is not set. A
        // name that finds no variable at all is not counted here; the values below then depend on
        // what the entry answers for that member.
        if (variable != nullptr && variable->GetUniqueID().empty())
        {
            good = false;
        }
        else if (variable != nullptr)
        {
            set.SetDataType(variable->GetDataType());
            set.SetMember(variable);
        }
    }
    for (const auto& range : set.Ranges())
    {
        good = LinkRange(*range, entry, member) && good;
    }
    good = LinkValueList(set.Values(), entry, member) && good;
    for (const CStdStr& uniqueIDRef : set.EnumEntryIDRefs())
    {
        const CParameterEnumEntry* enumEntry = m_types->FindEnumEntry(uniqueIDRef);
        good = enumEntry != nullptr && set.AddEnumEntry(*enumEntry) != 0 && good;
    }
    for (const CStdStr& uniqueIDRef : set.ConfigurationSetIDRefs())
    {
        const CParameterConfigurationSet* configurationSet = FindByUniqueID(m_templates->ConfigurationSets(), uniqueIDRef);
        good = configurationSet != nullptr && set.AddConfigurationSet(*configurationSet) != 0 && good;
    }
    // Runs after the named configuration sets were added, so their conditions are linked along
    // with those given in place.
    for (const auto& configurationSet : set.ConfigurationSets())
    {
        for (const auto& configuration : configurationSet->Configurations())
        {
            good = LinkConfiguration(*configuration) && good;
        }
    }
    if (!set.GetConditionalSupportIDRef().empty())
    {
        const CParameterConditionalSupport* support = m_templates->FindConditionalSupport(set.GetConditionalSupportIDRef());
        good = support != nullptr && good;
        if (support != nullptr)
        {
            set.SetConditionalSupport(support);
        }
    }
    if (set.GetConditionalSupport() != nullptr)
    {
        good = LinkConditionalSupport(*set.GetConditionalSupport()) && good;
    }
    return good;
}

// Minimums and maximums are lists of values and are linked like any other value, with the entry
// and member of the enclosing set.
bool CEddFile::LinkRange(CParameterRange& range, CParameterEntry* entry, const CStdStr& member)
{
    bool good = LinkValueList(range.Minimums(), entry, member);
    good = LinkValueList(range.Maximums(), entry, member) && good;
    if (!range.ConditionalSupportIDRef().empty())
    {
        const CParameterConditionalSupport* support = m_templates->FindConditionalSupport(range.ConditionalSupportIDRef());
        good = support != nullptr && good;
        if (support != nullptr)
        {
            // The range owns its support through a unique_ptr, so it takes a clone and the
            // template keeps its original.
            range.ConditionalSupport().reset(support->Clone());
        }
    }
    if (range.ConditionalSupport() != nullptr)
    {
        good = LinkConditionalSupport(*range.ConditionalSupport()) && good;
    }
    return good;
}

bool CEddFile::LinkValueList(std::vector<std::unique_ptr<CParameterValue>>& values, CParameterEntry* entry,
                             const CStdStr& member)
{
    bool good = true;
    for (const auto& value : values)
    {
        good = LinkValue(*value, entry, member) && good;
    }
    return good;
}

// Settles a value by the first case that fits: a reference to another parameter, a math function,
// a type taken from the entry, or a plain number. The order is essential, because a value with a
// reference or function must not be given the entry's type as if it were a constant.
bool CEddFile::LinkValue(CParameterValue& value, CParameterEntry* entry, const CStdStr& member)
{
    if (value.GetReference() != nullptr && !value.GetReference()->GetUniqueIDRef().empty())
    {
        return LinkReference(*value.GetReference());
    }
    CParameterMathFunction* function = value.GetMathFunction();
    if (function != nullptr && function->GetOperation() != CParameterMathFunction::kNone)
    {
        // Arguments are linked without an entry, and nested functions come back here through
        // LinkValueList. For a function of a constant and a reference, the constant ends up as
        // FLOAT and the reference goes to LinkReference.
        return LinkValueList(function->GetArguments(), nullptr, kWholeValue);
    }
    if (entry != nullptr)
    {
        const CParameterDataType* type = !member.empty() ? entry->GetStructMemberType(member) : entry->GetDataType();
        // The fallback by ID applies only to the whole value; a member whose type is not found
        // stays null and makes the answer false.
        if (type == nullptr && member.empty())
        {
            type = FindTypeOrNull(entry->GetDataTypeIDRef());
        }
        return type != nullptr && value.SetDataType(type) != 0;
    }
    // Reached for function arguments and for condition values whose reference has no target, where
    // no parameter gives a type.
    CParameterSimpleDataType plainNumber;
    plainNumber.SetTypeName("FLOAT");
    return value.SetDataType(&plainNumber) != 0;
}

// Links the communication error and then every condition of every case. An unknown error ID leaves
// the support as read, and the conditions are still handled.
bool CEddFile::LinkConditionalSupport(CParameterConditionalSupport& support)
{
    bool good = true;
    if (!support.GetCommunicationErrorIDRef().empty())
    {
        const CParameterCommError* error =
            m_commErrors != nullptr ? FindByUniqueID(m_commErrors->Errors(), support.GetCommunicationErrorIDRef())
                                    : nullptr;
        if (error != nullptr)
        {
            support.SetCommunicationError(error);
        }
        good = error != nullptr;
    }
    for (const auto& supportCase : support.Cases())
    {
        for (const auto& condition : supportCase->Conditions())
        {
            good = LinkCondition(*condition) && good;
        }
    }
    return good;
}

// Links the reference, then the enumeration entries, then the values. The entries are skipped when
// the reference fails, but the values are tried in any case.
bool CEddFile::LinkCondition(CParameterCondition& condition)
{
    bool good = LinkReference(condition.GetReference());
    const auto& uniqueIDRefs = condition.GetEnumEntryRefs();
    const auto& operators = condition.GetReferenceOperators();
    // The references are copied first: adding an entry may grow the condition's lists.
    const std::vector<CStdStr> names(uniqueIDRefs.begin(), uniqueIDRefs.end());
    const std::vector<int32_t> codes(operators.begin(), operators.end());
    // Name k belongs to operator k, and the shorter list sets the limit: three names with two
    // operators give two entries. The first unknown name ends the loop.
    for (size_t k = 0; good && k < names.size() && k < codes.size(); ++k)
    {
        const CParameterEnumEntry* enumEntry = m_types->FindEnumEntry(names[k]);
        good = enumEntry != nullptr && condition.AddEnumEntry(codes[k], *enumEntry) != 0;
    }
    for (const auto& value : condition.GetValues())
    {
        // The values are typed after the parameter the condition refers to, not after the one that
        // holds the condition.
        good = LinkValue(*value, condition.GetReference().GetTarget(), kWholeValue) && good;
    }
    return good;
}

// Resolves only the structure member part of a reference. One without a member name is good as it
// is, and whether the named parameter exists is not checked here.
bool CEddFile::LinkReference(CParameterReference& reference)
{
    if (reference.GetVarDeclarationIDRef().empty())
    {
        return true;
    }
    const CParameterStructVariable* member = m_types->FindStructVariable(reference.GetVarDeclarationIDRef());
    if (member == nullptr)
    {
        return false;
    }
    reference.SetMember(member);
    return true;
}

// Calls itself for nested configurations, so conditions at every depth are linked. The default
// configuration is optional and is handled last.
bool CEddFile::LinkConfiguration(CParameterConfiguration& configuration)
{
    bool good = true;
    for (const auto& condition : configuration.Conditions())
    {
        good = LinkCondition(*condition) && good;
    }
    for (const auto& nested : configuration.Nested())
    {
        good = LinkConfiguration(*nested) && good;
    }
    if (configuration.DefaultConfiguration() != nullptr)
    {
        for (const auto& value : configuration.DefaultConfiguration()->Conditions())
        {
            good = LinkConfigurationValue(*value) && good;
        }
    }
    return good;
}

// The value and the enumeration entry are independent and each may be missing. The value takes its
// type from the target of the reference.
bool CEddFile::LinkConfigurationValue(CParameterDefaultCondition& value)
{
    bool good = LinkReference(value.GetReference());
    if (value.GetValue() != nullptr)
    {
        good = LinkValue(*value.GetValue(), value.GetReference().GetTarget(), kWholeValue) && good;
    }
    if (!value.GetEnumEntryIDRef().empty())
    {
        const CParameterEnumEntry* enumEntry = m_types->FindEnumEntry(value.GetEnumEntryIDRef());
        good = enumEntry != nullptr && good;
        if (enumEntry != nullptr)
        {
            value.SetEnumEntry(enumEntry);
        }
    }
    return good;
}

bool CEddFile::LinkConfigurationValues(CConfiguration& configuration)
{
    bool good = true;
    for (const auto& value : configuration.Values())
    {
        good = LinkReference(value->GetReference()) && good;
        // The parameter is looked up in the dictionary by its ID, where LinkConfigurationValue
        // takes the reference's target. If it is not found, the value stays untyped, and this
        // alone does not make the answer false.
        CParameterEntry* entry = m_dictionary->FindParameterEntry(value->GetReference().GetUniqueIDRef());
        if (entry != nullptr && value->GetValue() != nullptr)
        {
            good = LinkValue(*value->GetValue(), entry, kWholeValue) && good;
        }
        if (!value->GetEnumEntryIDRef().empty())
        {
            const CParameterEnumEntry* enumEntry = m_types->FindEnumEntry(value->GetEnumEntryIDRef());
            good = enumEntry != nullptr && good;
            if (enumEntry != nullptr)
            {
                value->SetEnumEntry(enumEntry);
            }
        }
    }
    return good;
}

// Follows the chain of value references from each starting parameter and stops at the first loop
// found. Each step adds a new ID to chain or ends the walk, so the inner loop must come to an end.
bool CEddFile::CheckReferenceLoops()
{
    for (const auto& [uniqueID, target] : m_valueReferences)
    {
        std::set<CStdStr, CStdStrLess> chain{uniqueID};
        CStdStr path = uniqueID;
        CStdStr next = target;
        while (true)
        {
            path += " -> " + next;
            // A failed insert means the ID was already visited. With A to B, B to C and C to A,
            // the walk from A collects A, B and C, then meets A again and reports A -> B -> C ->
            // A. A parameter that refers to itself is caught on the first step.
            if (!chain.insert(next).second)
            {
                Refuse("actualValue", "value references run in a loop: " + path);
                return false;
            }
            const auto link = m_valueReferences.find(next);
            // The last target has no value reference of its own, so this chain ends without a
            // loop.
            if (link == m_valueReferences.end())
            {
                break;
            }
            next = link->second;
        }
    }
    return true;
}
