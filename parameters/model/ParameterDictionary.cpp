/*
 * Owns the parameter entries, finds and walks them, and connects the references between them.
 * Entries are added first and resolved afterwards, because a reference may name an entry that
 * comes later. Resolving goes from an entry into its values, ranges, conditions and units, sets
 * the targets it finds and registers the attributes that depend on them as watchers. Iterators and
 * lookups hand out plain pointers, which become invalid when their entry is removed. Entries are
 * bound to the dictionary's filters by address.
 */
#include "parameters/model/ParameterDictionary.h"

#include "parameters/model/ParameterAllowedValues.h"
#include "parameters/model/ParameterCondition.h"
#include "parameters/model/ParameterConfigurationSet.h"
#include "parameters/model/ParameterEntry.h"
#include "parameters/model/ParameterMathFunction.h"
#include "parameters/model/ParameterStructDataType.h"
#include "parameters/model/ParameterUnit.h"
#include "parameters/model/StructuredParameterEntry.h"

#include <algorithm>

namespace
{
const char kEntryClassName[] = "CParameterEntry";
const char kStructuredClassName[] = "CStructuredParameterEntry";

// The class names as texts made once: the kind tests run for every entry of every walk.
const CStdStr& EntryClassName()
{
    static const CStdStr name(kEntryClassName);
    return name;
}

const CStdStr& StructuredClassName()
{
    static const CStdStr name(kStructuredClassName);
    return name;
}

// The name test guards the static_cast, which checks nothing itself; an entry of another class
// gives null.
CParameterEntry* AsEntry(CParameterEntryBase* entry)
{
    return CParameterEntryBase::IsClassName(entry, EntryClassName()) ? static_cast<CParameterEntry*>(entry) : nullptr;
}

CStructuredParameterEntry* AsStructured(CParameterEntryBase* entry)
{
    return CParameterEntryBase::IsClassName(entry, StructuredClassName()) ? static_cast<CStructuredParameterEntry*>(entry)
                                                                          : nullptr;
}
}

// --- CParameterFilter ---

CParameterFilter::CParameterFilter() = default;

CParameterFilter::~CParameterFilter() = default;

// m_admitsAll, name and description stay, so clearing does not by itself make the filter admit
// everything.
int CParameterFilter::Clear()
{
    m_indices.clear();
    m_uniqueIDs.clear();
    return 1;
}

void CParameterFilter::CopyFrom(const CParameterFilter& other)
{
    if (&other != this)
    {
        m_admitsAll = other.m_admitsAll;
        name = other.name;
        description = other.description;
        m_indices = other.m_indices;
        m_uniqueIDs = other.m_uniqueIDs;
    }
}

int CParameterFilter::AddParameter(const CStdStr& uniqueID, uint16_t index, uint8_t subIndex)
{
    AddUniqueId(uniqueID);
    return AddIndex(index, subIndex);
}

// A uniqueID does not narrow the filter: m_admitsAll is left alone, and Admits does not look at
// this list.
int CParameterFilter::AddUniqueId(const CStdStr& uniqueID)
{
    if (!ContainsUniqueId(uniqueID))
    {
        m_uniqueIDs.push_back(uniqueID);
    }
    return 1;
}

int CParameterFilter::AddIndex(uint16_t index, uint8_t subIndex)
{
    if (!ContainsIndex(index, subIndex))
    {
        // An added index turns the filter into a selection: right after AddIndex(0x2000, 1),
        // sub-index 1 of 0x2000 is admitted and sub-index 2 is refused.
        m_admitsAll = 0;
        m_indices[index].push_back(subIndex);
    }
    return 1;
}

bool CParameterFilter::ContainsIndex(uint16_t index, uint8_t subIndex) const
{
    // Uses find because operator[] is not available in a const method and would add an empty list
    // for an unknown index.
    const auto found = m_indices.find(index);
    return found != m_indices.end() &&
           std::find(found->second.begin(), found->second.end(), subIndex) != found->second.end();
}

bool CParameterFilter::Admits(uint16_t index, uint8_t subIndex) const
{
    return m_admitsAll != 0 || ContainsIndex(index, subIndex);
}

bool CParameterFilter::ContainsUniqueId(const CStdStr& uniqueID) const
{
    return std::find(m_uniqueIDs.begin(), m_uniqueIDs.end(), uniqueID) != m_uniqueIDs.end();
}

// --- CParameterFilterSet ---

CParameterFilterSet::CParameterFilterSet() = default;

CParameterFilterSet::~CParameterFilterSet() = default;

// Stores a copy, so later changes to the caller's filter have no effect here. The lock keeps
// Admits on another thread from reading the list while it grows.
int CParameterFilterSet::AddFilter(const CParameterFilter& filter)
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    auto copy = std::make_unique<CParameterFilter>();
    copy->CopyFrom(filter);
    m_filters.push_back(std::move(copy));
    return 1;
}

// The filters combine as an AND: one refusal is enough, and an empty set admits everything.
bool CParameterFilterSet::Admits(uint16_t index, uint8_t subIndex) const
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    return std::all_of(m_filters.begin(), m_filters.end(),
                       [&](const auto& filter) { return filter->Admits(index, subIndex); });
}

bool CParameterFilterSet::HasSelection() const
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    return std::any_of(m_filters.begin(), m_filters.end(), [](const auto& filter) { return filter->HasSelection(); });
}

// --- CParameterEntryIterator ---

CParameterEntryIterator::CParameterEntryIterator(std::vector<CParameterEntryBase*> entries, bool depthFirst)
    : m_entries(std::move(entries)), m_depthFirst(depthFirst)
{
}

CParameterEntryIterator::~CParameterEntryIterator() = default;

// Must run before the first Current: in a depth-first walk it skips hidden entries at the start
// and opens the first nested list.
int CParameterEntryIterator::First()
{
    m_nested.reset();
    m_position = 0;
    return Settle();
}

// Uses up the sub-entries of the current structured entry before the outer position moves on.
int CParameterEntryIterator::Next()
{
    if (m_nested && m_nested->Next())
    {
        return 1;
    }
    m_nested.reset();
    if (m_position < m_entries.size())
    {
        ++m_position;
    }
    return Settle();
}

// Moves forward from the position to the first entry the walk returns.
int CParameterEntryIterator::Settle()
{
    // The depth-first walk returns visible plain entries and puts sub-entries in place of their
    // structured entry: A, then S with B (hidden) and C, then D gives A, C, D. The flat walk
    // returns each element of the list, hidden and structured ones too.
    for (; m_position < m_entries.size(); ++m_position)
    {
        CParameterEntryBase* entry = m_entries[m_position];
        if (!m_depthFirst)
        {
            return 1;
        }
        if (CParameterEntry* plain = AsEntry(entry))
        {
            if (plain->IsVisible())
            {
                return 1;
            }
            continue;
        }
        // m_nestedList limits the descent to one level; a structured entry inside a sub-entry list
        // is skipped.
        if (CStructuredParameterEntry* structured = AsStructured(entry); structured != nullptr && !m_nestedList)
        {
            std::vector<CParameterEntryBase*> subEntries;
            for (const auto& subEntry : structured->GetSubEntries())
            {
                subEntries.push_back(subEntry.get());
            }
            m_nested = std::make_unique<CParameterEntryIterator>(std::move(subEntries), true);
            // Set before First, because Settle already reads it there.
            m_nested->m_nestedList = true;
            if (m_nested->First())
            {
                return 1;
            }
            m_nested.reset();
        }
    }
    return 0;
}

bool CParameterEntryIterator::IsDone() const
{
    // While sub-entries are walked, the outer position stays on their structured entry, so the end
    // is not reported too early.
    return m_position >= m_entries.size();
}

CParameterEntryBase* CParameterEntryIterator::CurrentBase() const
{
    if (m_nested)
    {
        return m_nested->CurrentBase();
    }
    return m_position < m_entries.size() ? m_entries[m_position] : nullptr;
}

// Null at the end and, in the flat walk, on a structured entry, for which CurrentBase is needed.
CParameterEntry* CParameterEntryIterator::Current() const
{
    return AsEntry(CurrentBase());
}

// --- CParameterDictionary ---

CParameterDictionary::CParameterDictionary() : m_filterSet(std::make_unique<CParameterFilterSet>())
{
}

CParameterDictionary::~CParameterDictionary()
{
    // Entries hold the addresses of m_filter and the filter set, so they are destroyed here, while
    // both members still exist.
    Clear();
}

int CParameterDictionary::Clear()
{
    m_entries.clear();
    return 1;
}

CParameterDictionary& CParameterDictionary::CopyFrom(const CParameterDictionary& other)
{
    // Without this test, Clear would destroy the source of the copy.
    if (&other == this)
    {
        return *this;
    }
    Clear();
    for (const auto& entry : other.m_entries)
    {
        // The clone is bound to this dictionary's filters; those of the other one are not copied.
        AddEntryCopy(entry.get());
    }
    // Runs after the loop, since an entry may refer to one behind it. The answer is dropped, so an
    // unresolved reference does not stop the copy.
    ResolveAllReferences();
    m_fieldbus = other.m_fieldbus;
    m_controllerType = other.m_controllerType;
    return *this;
}

CParameterDictionary& CParameterDictionary::MoveFrom(CParameterDictionary& other)
{
    if (&other == this)
    {
        return *this;
    }
    Clear();
    for (auto& entry : other.m_entries)
    {
        // Ownership moves, and AddEntry binds the entry to this dictionary's filters in place of
        // the other's.
        AddEntry(std::move(entry));
    }
    // The moved-from pointers are null by now, and a later walk over the other dictionary would
    // dereference them.
    other.m_entries.clear();
    ResolveAllReferences();
    m_fieldbus = other.m_fieldbus;
    m_controllerType = other.m_controllerType;
    return *this;
}

int CParameterDictionary::AddEntryCopy(const CParameterEntryBase* entry)
{
    if (entry == nullptr)
    {
        return 0;
    }
    return AddEntry(std::unique_ptr<CParameterEntryBase>(entry->Clone()));
}

// Takes ownership and binds, but resolves nothing; ResolveEntryReferences or ResolveAllReferences
// has to follow for entries with references.
int CParameterDictionary::AddEntry(std::unique_ptr<CParameterEntryBase> entry)
{
    if (!entry)
    {
        return 0;
    }
    entry->Bind(&m_filter, m_filterSet.get());
    m_entries.push_back(std::move(entry));
    return 1;
}

// Matches by address and destroys the entry; null or an unknown pointer answers 0.
int CParameterDictionary::RemoveEntry(const CParameterEntryBase* entry)
{
    for (auto it = m_entries.begin(); it != m_entries.end(); ++it)
    {
        if (it->get() == entry)
        {
            m_entries.erase(it);
            return 1;
        }
    }
    return 0;
}

CParameterEntryBase* CParameterDictionary::FindEntryByUniqueId(const CStdStr& uniqueID) const
{
    // During ResolveAllReferences the index answers. At other times the entries are searched one
    // by one, so additions and removals are seen at once.
    if (m_resolvingAll)
    {
        if (m_uniqueIdIndex.empty())
        {
            IndexUniqueIds();
        }
        const auto found = m_uniqueIdIndex.find(uniqueID);
        return found != m_uniqueIdIndex.end() ? found->second : nullptr;
    }
    for (const auto& entry : m_entries)
    {
        if (entry->GetUniqueID() == uniqueID)
        {
            return entry.get();
        }
        if (CParameterEntryBase* found = entry->FindByUniqueId(uniqueID))
        {
            return found;
        }
    }
    return nullptr;
}

// The first hit decides: if it is not a plain entry, the answer is null and the search stops.
CParameterEntry* CParameterDictionary::FindParameterEntry(const CStdStr& uniqueID) const
{
    for (const auto& entry : m_entries)
    {
        if (CParameterEntryBase* found = entry->FindByUniqueId(uniqueID))
        {
            return AsEntry(found);
        }
    }
    return nullptr;
}

CParameterEntry* CParameterDictionary::FindEntryByIndex(uint16_t index, uint8_t subIndex) const
{
    for (const auto& entry : m_entries)
    {
        if (CParameterEntryBase* found = entry->FindByIndex(index, subIndex))
        {
            return AsEntry(found);
        }
    }
    return nullptr;
}

namespace
{
std::vector<CParameterEntryBase*> ListOf(const std::vector<std::unique_ptr<CParameterEntryBase>>& entries)
{
    std::vector<CParameterEntryBase*> list;
    for (const auto& entry : entries)
    {
        list.push_back(entry.get());
    }
    return list;
}
}

// The iterator gets a snapshot of pointers: entries added later do not appear in it, and removed
// ones would dangle.
std::unique_ptr<CParameterEntryIterator> CParameterDictionary::CreateIterator() const
{
    return std::make_unique<CParameterEntryIterator>(ListOf(m_entries), true);
}

std::unique_ptr<CParameterEntryIterator> CParameterDictionary::CreateEntryListIterator() const
{
    return std::make_unique<CParameterEntryIterator>(ListOf(m_entries), false);
}

// Reaches the entries present now; AddEntry does not pass the text on to later ones.
int CParameterDictionary::SetFieldbus(const CStdStr& fieldbus)
{
    m_fieldbus = fieldbus;
    for (const auto& entry : m_entries)
    {
        entry->SetFieldbus(fieldbus);
    }
    return 1;
}

int CParameterDictionary::SetControllerType(const CStdStr& controllerType)
{
    m_controllerType = controllerType;
    for (const auto& entry : m_entries)
    {
        entry->SetControllerType(controllerType);
    }
    return 1;
}

int CParameterDictionary::ResolveAllReferences()
{
    // Resolving changes no entry and no uniqueID: the references find their targets through an
    // index made at the first lookup of this pass, not a walk over every entry each.
    struct SPass
    {
        CParameterDictionary& dictionary;
        // A destructor, so that flag and index are also cleared when resolving throws. The index
        // holds plain pointers, which would go stale once entries are added or removed.
        ~SPass()
        {
            dictionary.m_resolvingAll = false;
            dictionary.m_uniqueIdIndex.clear();
        }
    } pass{*this};
    m_resolvingAll = true;
    return ResolveVisibleEntries();
}

void CParameterDictionary::IndexUniqueIds() const
{
    // The first entry of each uniqueID in the order of the search: each top-level entry, then
    // its sub-entries.
    m_uniqueIdIndex.reserve(m_entries.size());
    for (const auto& entry : m_entries)
    {
        // emplace keeps the first entry when a uniqueID repeats, as the plain search would return
        // it.
        m_uniqueIdIndex.emplace(entry->GetUniqueID(), entry.get());
        if (CStructuredParameterEntry* structured = AsStructured(entry.get()))
        {
            for (const auto& subEntry : structured->GetSubEntries())
            {
                m_uniqueIdIndex.emplace(subEntry->GetUniqueID(), subEntry.get());
            }
        }
    }
}

// Goes on after a failure, so the other entries still get their targets, and then answers 0.
// Hidden entries are not resolved here.
int CParameterDictionary::ResolveVisibleEntries()
{
    int answer = 1;
    const auto iterator = CreateIterator();
    for (iterator->First(); !iterator->IsDone(); iterator->Next())
    {
        if (CParameterEntry* entry = iterator->Current(); entry != nullptr && !ResolvePlainEntry(*entry))
        {
            answer = 0;
        }
    }
    return answer;
}

// Resolves one entry without a visibility test, so hidden sub-entries are included.
int CParameterDictionary::ResolveEntryReferences(CParameterEntryBase* entry)
{
    if (CParameterEntry* plain = AsEntry(entry))
    {
        return ResolvePlainEntry(*plain);
    }
    CStructuredParameterEntry* structured = AsStructured(entry);
    if (structured == nullptr)
    {
        return 0;
    }
    int answer = 1;
    for (const auto& subEntry : structured->GetSubEntries())
    {
        if (!ResolvePlainEntry(*subEntry))
        {
            answer = 0;
        }
    }
    return answer;
}

// Sets the target and, if one is named, its structure member. The dependent then watches the
// member in place of the entry; a null dependent means resolving without watching.
int CParameterDictionary::ResolveReference(CParameterReference& reference, CParameterDependencies* dependent)
{
    // A reference that names nothing counts as resolved, so callers that need a target must test
    // GetTarget themselves.
    if (reference.GetUniqueIDRef().empty())
    {
        return 1;
    }
    // A target has to be a plain entry; the uniqueID of a structured entry fails.
    CParameterEntry* target = AsEntry(FindEntryByUniqueId(reference.GetUniqueIDRef()));
    if (target == nullptr)
    {
        return 0;
    }
    reference.SetTarget(target);
    const CStdStr& memberName = reference.GetVarDeclarationIDRef();
    if (!memberName.empty())
    {
        CParameterStructVariable* member = target->FindStructMember(memberName);
        if (member == nullptr)
        {
            return 0;
        }
        reference.SetMember(member);
        if (dependent != nullptr)
        {
            dependent->WatchMember(*member);
        }
        return 1;
    }
    if (dependent != nullptr)
    {
        dependent->Watch(*target);
    }
    return 1;
}

int CParameterDictionary::ResolveValue(CParameterValue* value, CParameterDependencies* dependent)
{
    if (value == nullptr)
    {
        return 0;
    }
    // Most values hold one reference (often naming nothing), no math function and no user
    // message: no list for those, which are nearly every value of a description.
    const CParameterMathFunction* function = value->GetMathFunction();
    if ((function == nullptr || function->GetArguments().empty()) && value->GetUserMessage() == nullptr)
    {
        return value->GetReference() == nullptr || ResolveReference(*value->GetReference(), dependent) ? 1 : 0;
    }
    std::vector<CParameterReference*> references;
    value->CollectReferences(&references);
    int answer = 1;
    for (CParameterReference* reference : references)
    {
        if (!ResolveReference(*reference, dependent))
        {
            answer = 0;
        }
    }
    return answer;
}

// The condition's own reference comes first, because its target supplies the data type for the
// constant values.
int CParameterDictionary::ResolveCondition(CParameterCondition* condition, CParameterDependencies* dependent)
{
    if (condition == nullptr || !ResolveReference(condition->GetReference(), dependent))
    {
        return 0;
    }
    const CParameterReference& reference = condition->GetReference();
    const CParameterEntry* target = reference.GetTarget();
    const CParameterDataType* type = nullptr;
    if (target != nullptr)
    {
        // A named member supplies its own type, not that of the structure around it. An empty
        // reference resolves without a target, so type stays null and constant values fail.
        type = reference.GetVarDeclarationIDRef().empty() ? target->GetValue().GetDataType()
                                                          : target->GetStructMemberType(reference.GetVarDeclarationIDRef());
    }
    int answer = 1;
    for (const auto& value : condition->GetValues())
    {
        if (value->IsReference())
        {
            // A value that already has its target is not resolved again; ResolveSupport can pass
            // the same condition twice.
            if (value->GetReference()->GetTarget() == nullptr && !ResolveValue(value.get(), dependent))
            {
                answer = 0;
            }
        }
        else if (type == nullptr || !value->SetDataType(type))
        {
            answer = 0;
        }
    }
    return answer;
}

// Registers the support itself as a watcher and then, when given, the second dependent. A
// condition that fails for the support is not tried for the second one.
int CParameterDictionary::ResolveSupport(CParameterConditionalSupport* support, CParameterDependencies* second)
{
    if (support == nullptr)
    {
        return 0;
    }
    int answer = 1;
    for (const auto& supportCase : support->Cases())
    {
        for (const auto& condition : supportCase->Conditions())
        {
            if (!ResolveCondition(condition.get(), support) ||
                (second != nullptr && !ResolveCondition(condition.get(), second)))
            {
                answer = 0;
            }
        }
    }
    return answer;
}

int CParameterDictionary::ResolveConfiguration(CParameterConfiguration* configuration,
                                               CParameterDependencies* dependent)
{
    if (configuration == nullptr)
    {
        return 0;
    }
    int answer = 1;
    for (const auto& condition : configuration->Conditions())
    {
        if (!ResolveCondition(condition.get(), dependent))
        {
            answer = 0;
        }
    }
    for (const auto& nested : configuration->Nested())
    {
        // Nested configurations pass the same dependent on, so one object watches for the whole
        // tree.
        if (!ResolveConfiguration(nested.get(), dependent))
        {
            answer = 0;
        }
    }
    if (const auto& defaults = configuration->DefaultConfiguration())
    {
        for (const auto& condition : defaults->Conditions())
        {
            CParameterReference& reference = condition->GetReference();
            // An empty reference makes ResolveReference answer 1, but the target is dereferenced
            // below, so it counts as a failure here. Null is passed because default values are not
            // watched.
            if (!ResolveReference(reference, nullptr) || reference.GetTarget() == nullptr)
            {
                answer = 0;
                continue;
            }
            CParameterValue* value = condition->GetValue();
            // A default without a value has nothing to convert and is not a failure.
            if (value == nullptr)
            {
                continue;
            }
            if (value->IsReference())
            {
                if (value->GetReference()->GetTarget() == nullptr && !ResolveValue(value, nullptr))
                {
                    answer = 0;
                }
            }
            else if (!value->SetDataType(reference.GetTarget()->GetValue().GetDataType()))
            {
                answer = 0;
            }
        }
    }
    return answer;
}

int CParameterDictionary::ResolvePlainEntry(CParameterEntry& entry)
{
    int answer = 1;
    // Notes a failure without leaving, so the remaining parts are still resolved; one 0 makes the
    // whole answer 0.
    auto check = [&](int result) {
        if (!result)
        {
            answer = 0;
        }
    };
    // The entry's own value may stand for another entry's value.
    check(ResolveValue(&entry.GetValue(), nullptr));
    for (const auto& allowedValues : entry.AllowedValues())
    {
        CParameterAllowedValues* set = allowedValues.get();
        for (const auto& range : set->Ranges())
        {
            for (const auto& bound : range->Minimums())
            {
                // The set is the dependent for its bounds, so a change of a referenced parameter
                // concerns the set and not the single range.
                check(ResolveValue(bound.get(), set));
            }
            for (const auto& bound : range->Maximums())
            {
                check(ResolveValue(bound.get(), set));
            }
            if (range->ConditionalSupport())
            {
                // No second dependent here: the support of a range watches its conditions alone.
                check(ResolveSupport(range->ConditionalSupport().get(), nullptr));
            }
        }
        for (const auto& value : set->Values())
        {
            check(ResolveValue(value.get(), set));
        }
        for (const auto& configurationSet : set->ConfigurationSets())
        {
            for (const auto& configuration : configurationSet->Configurations())
            {
                check(ResolveConfiguration(configuration.get(), set));
            }
        }
        if (set->GetConditionalSupport() != nullptr)
        {
            // Here the set watches the conditions too, next to the support.
            check(ResolveSupport(set->GetConditionalSupport(), set));
        }
    }
    for (const auto& value : entry.DefaultValues())
    {
        // Constant defaults are passed over, as they have no target to find.
        if (value->IsReference())
        {
            check(ResolveValue(value.get(), nullptr));
        }
        if (value->GetConditionalSupport() != nullptr)
        {
            check(ResolveSupport(value->GetConditionalSupport(), nullptr));
        }
    }
    for (const auto& unit : entry.Units())
    {
        if (unit->GetConfiguration() != nullptr)
        {
            // The configuration does its own walk, with this dictionary for the lookups and the
            // unit as the dependent.
            check(unit->GetConfiguration()->ResolveReferences(*this, unit.get()));
        }
        if (unit->GetConditionalSupport() != nullptr)
        {
            check(ResolveSupport(unit->GetConditionalSupport(), unit.get()));
        }
    }
    if (entry.GetConditionalSupport() != nullptr)
    {
        check(ResolveSupport(entry.GetConditionalSupport(), nullptr));
    }
    return answer;
}
