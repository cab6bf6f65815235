/*
 * Holds the ordered members of a structure type, computes its packed size and finds the bit
 * position of a named member. Members come from AddVariable, a copy or an archive, and each owns
 * clones of the type and spinner mode it was given. Sizes and positions are not stored but worked
 * out from the members' types on each call, with nested structures answering through the same size
 * methods. Members also hold raw pointers to dependents and observers, which must unregister
 * before they die; a dying member informs both groups itself.
 */
#include "parameters/model/ParameterStructDataType.h"

#include "core/archive/Archive.h"
#include "parameters/model/ArchiveNesting.h"
#include "parameters/model/ParameterDependencies.h"
#include "parameters/model/ParameterEntryObserver.h"
#include "parameters/model/ParameterSpinnerMode.h"
#include "parameters/model/ParameterValue.h"

#include <algorithm>

// --- CParameterStructVariable ---

CParameterStructVariable::CParameterStructVariable() = default;

// Each list is copied and emptied before its loop, so a dependent or observer that calls back to
// unregister finds nothing to remove and cannot disturb the iteration.
CParameterStructVariable::~CParameterStructVariable()
{
    const std::vector<CParameterDependencies*> dependents = m_dependents;
    m_dependents.clear();
    for (CParameterDependencies* dependent : dependents)
    {
        dependent->RemoveWatchedMember(this);
    }
    const std::vector<IParameterEntryObserver*> observers = m_observers;
    m_observers.clear();
    for (IParameterEntryObserver* observer : observers)
    {
        observer->OnMemberUnadvised(this);
    }
}

int CParameterStructVariable::SetVariable(const CStdStr& uniqueID, const CParameterDataType* dataType,
                                          const CStdStr& dataTypeIDRef, const CLabels& labels,
                                          const CStdStr& displayFormat)
{
    m_uniqueID = uniqueID;
    m_labels.CopyFrom(labels);
    // The text is applied before SetDataType, so an explicit "hex" wins over the type's default.
    // Other texts leave the format unset for SetDataType to fill in. A format already set by an
    // earlier call stays until Clear.
    if (m_displayFormat == ParameterFormat::kUnset)
    {
        if (displayFormat == "hex")
        {
            m_displayFormat = ParameterFormat::kHexadecimal;
        }
        else if (displayFormat == "dec")
        {
            m_displayFormat = ParameterFormat::kDecimal;
        }
    }
    // The result is ignored: a member without a usable type is still valid here, keeps its
    // dataTypeIDRef, and SetVariable returns 1.
    SetDataType(dataType);
    m_dataTypeIDRef = dataTypeIDRef;
    return 1;
}

int CParameterStructVariable::SetDataType(const CParameterDataType* dataType)
{
    m_dataType.reset();
    if (dataType == nullptr || dataType->GetTypeCode() == ParameterTypeCode::kUnset)
    {
        return 0;
    }
    m_dataType.reset(dataType->Clone());
    // Only an unset format takes the default, so replacing the type later keeps the format chosen
    // before.
    if (m_displayFormat == ParameterFormat::kUnset)
    {
        m_displayFormat = DefaultFormatOfType(dataType->GetTypeCode());
    }
    return 1;
}

int CParameterStructVariable::GetLabelText(CStdStr* text) const
{
    if (text != nullptr)
    {
        *text = m_labels.GetLabel();
    }
    return 1;
}

// Dependents and observers stay registered. CopyFrom and a loading Serialize start with this call,
// so they replace the contents of a member without cutting off those who watch it.
void CParameterStructVariable::Clear()
{
    m_uniqueID.clear();
    m_dataTypeIDRef.clear();
    m_labels.RemoveAll();
    m_displayFormat = ParameterFormat::kUnset;
    m_dataType.reset();
    m_spinnerMode.reset();
}

void CParameterStructVariable::SetSpinnerMode(const CParameterSpinnerMode* spinnerMode)
{
    // The clone is made before the old object is freed, so passing this member's own spinner mode
    // works; null removes it.
    m_spinnerMode.reset(spinnerMode != nullptr ? spinnerMode->Clone() : nullptr);
}

void CParameterStructVariable::CopyFrom(const CParameterStructVariable& other)
{
    if (&other == this)
    {
        return;
    }
    Clear();
    m_uniqueID = other.m_uniqueID;
    m_labels.CopyFrom(other.m_labels);
    // Taken over directly and not derived from the type, so an explicit format in the source
    // survives the copy.
    m_displayFormat = other.m_displayFormat;
    if (other.m_dataType)
    {
        m_dataType.reset(other.m_dataType->Clone());
    }
    m_dataTypeIDRef = other.m_dataTypeIDRef;
    SetSpinnerMode(other.m_spinnerMode.get());
}

// The caller owns the result. It starts with empty dependent and observer lists, because CopyFrom
// does not carry them over.
CParameterStructVariable* CParameterStructVariable::Clone() const
{
    auto* clone = new CParameterStructVariable();
    clone->CopyFrom(*this);
    return clone;
}

// Returns 1 for a dependent that is already registered as well; only null gives 0. AddObserver
// follows the same rule.
int CParameterStructVariable::AddDependent(CParameterDependencies* dependent)
{
    if (dependent != nullptr && !HasDependent(dependent))
    {
        m_dependents.push_back(dependent);
    }
    return dependent != nullptr;
}

bool CParameterStructVariable::HasDependent(const CParameterDependencies* dependent) const
{
    return std::find(m_dependents.begin(), m_dependents.end(), dependent) != m_dependents.end();
}

// A dependent that fails does not stop the loop: the others are still updated, and the answer is 0
// if at least one returned 0. The loop runs over a copy, so Update may add or remove dependents
// without invalidating it.
int CParameterStructVariable::UpdateDependents()
{
    int answer = 1;
    const std::vector<CParameterDependencies*> dependents = m_dependents;
    for (CParameterDependencies* dependent : dependents)
    {
        if (!dependent->Update())
        {
            answer = 0;
        }
    }
    return answer;
}

int CParameterStructVariable::AddObserver(IParameterEntryObserver* observer)
{
    if (observer != nullptr && !HasObserver(observer))
    {
        m_observers.push_back(observer);
    }
    return observer != nullptr;
}

bool CParameterStructVariable::HasObserver(const IParameterEntryObserver* observer) const
{
    return std::find(m_observers.begin(), m_observers.end(), observer) != m_observers.end();
}

// Shared loop of the three notify methods. It calls each observer in order of registration, even
// after one has returned 0, and combines the results into a single 0 or 1. The copy keeps the
// iteration valid when an observer registers or unregisters another during the call.
template <class Call>
int CParameterStructVariable::TellObservers(Call call)
{
    int answer = 1;
    const std::vector<IParameterEntryObserver*> observers = m_observers;
    for (IParameterEntryObserver* observer : observers)
    {
        if (!call(*observer))
        {
            answer = 0;
        }
    }
    return answer;
}

int CParameterStructVariable::NotifyAllObservers(CParameterEntry* entry)
{
    return TellObservers([&](IParameterEntryObserver& observer) { return observer.OnMemberValueChanged(entry, this); });
}

int CParameterStructVariable::NotifyUnitChanged(CParameterEntry* entry)
{
    return TellObservers([&](IParameterEntryObserver& observer) { return observer.OnMemberUnitChanged(entry, this); });
}

// Returns 1 even if the dependent was not registered, so callers may remove it without checking
// first.
int CParameterStructVariable::RemoveDependent(CParameterDependencies* dependent)
{
    m_dependents.erase(std::remove(m_dependents.begin(), m_dependents.end(), dependent), m_dependents.end());
    return 1;
}

int CParameterStructVariable::NotifyObservers(CParameterEntry* entry)
{
    return TellObservers([&](IParameterEntryObserver& observer) {
        // An observer that does not watch this entry counts as a success, so skipping it cannot
        // turn the combined answer into 0.
        return !observer.Watches(entry) || observer.OnMemberValueChanged(entry, this);
    });
}

int CParameterStructVariable::RemoveObserver(IParameterEntryObserver* observer)
{
    m_observers.erase(std::remove(m_observers.begin(), m_observers.end(), observer), m_observers.end());
    return 1;
}

void CParameterStructVariable::Serialize(CArchive& archive)
{
    if (archive.IsStoring())
    {
        archive << m_uniqueID;
        m_labels.Serialize(archive);
        archive << m_displayFormat;
        SerializeOptionalDataType(archive, m_dataType);
        // The flag tells the loading side whether spinner mode data follows. Both branches must
        // keep the same field order, since nothing else marks the fields.
        archive << m_dataTypeIDRef << static_cast<int32_t>(m_spinnerMode ? 1 : 0);
        if (m_spinnerMode)
        {
            m_spinnerMode->Serialize(archive);
        }
        return;
    }
    Clear();
    try
    {
        archive >> m_uniqueID;
        m_labels.Serialize(archive);
        archive >> m_displayFormat;
        SerializeOptionalDataType(archive, m_dataType);
        int32_t hasSpinnerMode = 0;
        archive >> m_dataTypeIDRef >> hasSpinnerMode;
        if (hasSpinnerMode != 0)
        {
            auto spinnerMode = std::make_unique<CParameterSpinnerMode>();
            spinnerMode->Serialize(archive);
            m_spinnerMode = std::move(spinnerMode);
        }
    }
    catch (...)
    {
        // Drops whatever was read before the failure, so the caller meets an empty member and not
        // a mixture.
        Clear();
        throw;
    }
}

// --- CParameterStructDataType ---

CParameterStructDataType::CParameterStructDataType()
{
    CParameterStructDataType::SetClassName();
    m_typeCode = ParameterTypeCode::kStructure;
}

void CParameterStructDataType::SetClassName()
{
    // A function static outlives every object, so the pointer kept in m_className stays valid.
    static const CStdStr name("CParameterStructDataType");
    m_className = &name;
}

// Names are not checked for duplicates: a second member of the same name is stored, but
// FindVariable returns the first. A null type is accepted too; such a member adds nothing to the
// size.
int CParameterStructDataType::AddVariable(const CStdStr& uniqueID, const CParameterDataType* dataType,
                                          const CStdStr& dataTypeIDRef, const CLabels& labels,
                                          const CStdStr& displayFormat)
{
    auto variable = std::make_unique<CParameterStructVariable>();
    variable->SetVariable(uniqueID, dataType, dataTypeIDRef, labels, displayFormat);
    m_variables.push_back(std::move(variable));
    return 1;
}

// Destroys the members, which informs their dependents and observers and invalidates pointers
// obtained from FindVariable.
int CParameterStructDataType::RemoveAllVariables()
{
    m_variables.clear();
    return 1;
}

// Searches this level only and does not enter nested structures, unlike WalkToMember. The result
// stays owned by the structure.
CParameterStructVariable* CParameterStructDataType::FindVariable(const CStdStr& name) const
{
    if (name.empty())
    {
        return nullptr;
    }
    for (const auto& variable : m_variables)
    {
        if (variable->GetUniqueID() == name)
        {
            return variable.get();
        }
    }
    return nullptr;
}

// Packs members into units of their own storage size. A member opens a new unit when its unit
// width differs from the current one or the free bits do not suffice; the rest of the old unit
// becomes padding. Example: 3 bits in an 8-bit unit leave 5 free; a 16-bit member then adds those
// 5 and its 16, giving 24; another 3 bits in an 8-bit unit give 27, or 32 with trailing padding.
uint32_t CParameterStructDataType::PackedBits(bool withTrailingPadding) const
{
    // 64-bit counters: a hostile structure cannot wrap its size into a small one.
    uint64_t total = 0;
    uint64_t width = 0;
    uint64_t free = 0;
    for (const auto& variable : m_variables)
    {
        const CParameterDataType* type = variable->GetDataType();
        if (type == nullptr)
        {
            continue;
        }
        const uint64_t n = type->GetSize(SizeUnit::kBits);
        const uint64_t w = type->GetStorageSize(SizeUnit::kBits);
        if (w != width || free < n)
        {
            total += free;
            width = w;
            free = w;
        }
        total += n;
        // A member larger than its unit leaves nothing free; a plain subtraction would wrap the
        // unsigned counter.
        free = free >= n ? free - n : 0;
    }
    const uint64_t bits = withTrailingPadding ? total + free : total;
    // A structure beyond kMaxValueBytes reports size 0, the same answer as one without typed
    // members.
    return bits <= uint64_t{kMaxValueBytes} * 8 ? static_cast<uint32_t>(bits) : 0;
}

namespace
{
uint32_t BitsInUnit(uint32_t bits, int unit)
{
    if (unit == SizeUnit::kBits)
    {
        return bits;
    }
    if (unit == SizeUnit::kBytes)
    {
        // Rounds up to whole bytes: 27 bits give 26 / 8 + 1 = 4. Subtracting first avoids the
        // overflow that adding 7 could cause, but needs the separate case for 0.
        return bits == 0 ? 0 : (bits - 1) / 8 + 1;
    }
    return 0;
}
}

uint32_t CParameterStructDataType::GetSize(int unit) const
{
    return BitsInUnit(PackedBits(false), unit);
}

uint32_t CParameterStructDataType::GetStorageSize(int unit) const
{
    return BitsInUnit(PackedBits(true), unit);
}

// Advances the caller's position past each member until the name matches. The position is dense:
// no padding is added, unlike in PackedBits. From 0/0, members of 3 and 16 bits lead to byte 0,
// bit 3 and then byte 2, bit 3. When nothing matches, the position has still moved, so the outputs
// count only if the result is 1.
int CParameterStructDataType::WalkToMember(const CStdStr& name, size_t* byteIndex, int* bitOffset,
                                           uint32_t* bitSize) const
{
    for (const auto& variable : m_variables)
    {
        const CParameterDataType* type = variable->GetDataType();
        if (type == nullptr)
        {
            return 0;
        }
        // Tested before the descent, so a nested structure can be found by its own name, with its
        // whole size.
        if (variable->GetUniqueID() == name)
        {
            *bitSize = type->GetSize(SizeUnit::kBits);
            return 1;
        }
        if (type->GetTypeCode() == ParameterTypeCode::kStructure)
        {
            if (static_cast<const CParameterStructDataType*>(type)->WalkToMember(name, byteIndex, bitOffset, bitSize))
            {
                return 1;
            }
            // The recursive call has already moved the position past the nested members; adding
            // the structure's size here would count them twice.
            continue;
        }
        const uint64_t offset = static_cast<uint64_t>(*bitOffset) + type->GetSize(SizeUnit::kBits);
        *byteIndex += static_cast<size_t>(offset / 8);
        *bitOffset = static_cast<int>(offset % 8);
    }
    return 0;
}

int CParameterStructDataType::FindMemberPosition(const CStdStr& name, size_t* byteIndex, int* bitOffset,
                                                 uint32_t* bitSize) const
{
    if (byteIndex == nullptr || bitOffset == nullptr || bitSize == nullptr)
    {
        return 0;
    }
    return WalkToMember(name, byteIndex, bitOffset, bitSize);
}

void CParameterStructDataType::CopyFrom(const CParameterStructDataType& other)
{
    if (&other == this)
    {
        return;
    }
    m_typeCode = other.m_typeCode;
    m_uniqueID = other.m_uniqueID;
    // The old members are destroyed, not reused, so registrations on them end and the clones start
    // without dependents or observers.
    RemoveAllVariables();
    for (const auto& variable : other.m_variables)
    {
        m_variables.emplace_back(variable->Clone());
    }
}

CParameterDataType* CParameterStructDataType::Clone() const
{
    auto* clone = new CParameterStructDataType();
    clone->CopyFrom(*this);
    return clone;
}

void CParameterStructDataType::Serialize(CArchive& archive)
{
    if (archive.IsStoring())
    {
        CParameterDataType::Serialize(archive);
        archive << m_uniqueID << static_cast<uint32_t>(m_variables.size());
        for (const auto& variable : m_variables)
        {
            variable->Serialize(archive);
        }
        return;
    }
    RemoveAllVariables();
    m_uniqueID.clear();
    try
    {
        CParameterDataType::Serialize(archive);
        archive >> m_uniqueID;
        // A member holds at least its name, labels, format, presences and reference text.
        const uint32_t count = archive.ReadElementCount(16);
        for (uint32_t i = 0; i < count; ++i)
        {
            // Lives for the read of one member, whose type can itself be a structure and lead back
            // into this method.
            const CArchiveNesting nesting(archive);
            auto variable = std::make_unique<CParameterStructVariable>();
            variable->Serialize(archive);
            m_variables.push_back(std::move(variable));
        }
        // WalkToMember descends by type code, so under another code this structure would be passed
        // over as a single field. Throwing inside the try block lets the handler below empty the
        // object first.
        if (m_typeCode != ParameterTypeCode::kStructure)
        {
            throw CArchiveException(CArchiveException::badSchema, "structure type code");
        }
    }
    catch (...)
    {
        RemoveAllVariables();
        m_uniqueID.clear();
        // The base class read may have replaced the code, so it is restored along with the empty
        // member list.
        m_typeCode = ParameterTypeCode::kStructure;
        throw;
    }
}
