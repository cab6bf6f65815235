/*
 * Holds one parameter's value and keeps it in step with its data type, units, allowed values and
 * watchers. Setters run through StoreValue or StoreMember, which take a snapshot, store the new
 * value or restore the old one, update the dependents and then tell the observers if the value
 * differs. Limits and lists come from the allowed values in force, and failing those from the data
 * type. Numbers of the whole value are scaled by the first unit in force; those of structure
 * members are not scaled. Dependents, observers and referrers are plain pointers the entry does
 * not own, and the destructor cuts these ties.
 */
#include "parameters/model/ParameterEntry.h"

#include "core/archive/Archive.h"
#include "parameters/model/AllowedValueLists.h"
#include "parameters/model/ArchiveLists.h"
#include "parameters/model/ParameterAllowedValues.h"
#include "parameters/model/ParameterCondition.h"
#include "parameters/model/ParameterConfigurationSet.h"
#include "parameters/model/ParameterDictionary.h"
#include "parameters/model/ParameterEntryObserver.h"
#include "parameters/model/ParameterEnumDataType.h"
#include "parameters/model/ParameterFlags.h"
#include "parameters/model/ParameterReference.h"
#include "parameters/model/ParameterSpinnerMode.h"
#include "parameters/model/ParameterStructDataType.h"
#include "parameters/model/ParameterUnit.h"
#include "parameters/model/PropagationDepth.h"
#include "parameters/model/ReferenceChain.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>

using namespace AllowedValueLists;

// An empty watch list means the observer takes every entry. Otherwise the match goes by index and
// subindex through IsSameParameter, so a copy of a watched entry counts too; null places in the
// list are skipped.
bool IParameterEntryObserver::Watches(const CParameterEntry* entry) const
{
    return watchedEntries.empty() ||
           std::any_of(watchedEntries.begin(), watchedEntries.end(),
                       [&](const CParameterEntry* watched) { return watched != nullptr && watched->IsSameParameter(entry); });
}

namespace
{
const char kEntryClassName[] = "CParameterEntry";
const char kEnumClassName[] = "CParameterEnumDataType";
const char kSimpleClassName[] = "CParameterSimpleDataType";

// Goes by the class name, not the type code. Callers static_cast to CParameterEnumDataType on a
// true answer, so this test must stay as strict as that cast needs; null gives false.
bool IsEnumeration(const CParameterDataType* type)
{
    return type != nullptr && type->GetClassName().CompareNoCase(kEnumClassName) == 0;
}

bool IsSimple(const CParameterDataType* type)
{
    return type != nullptr && type->GetClassName().CompareNoCase(kSimpleClassName) == 0;
}

// The class test comes first, so a true answer also allows the cast to CParameterSimpleDataType
// that the callers make.
bool IsBoolean(const CParameterDataType* type)
{
    return IsSimple(type) && type->GetTypeCode() == ParameterTypeCode::kBoolean;
}

// The limits and the possible values of a simple or enumeration type as double, signed or
// unsigned 64-bit numbers.
// The one of three that serves numbers of type T: double, signed or unsigned 64-bit.
template <class T, class D, class S, class U>
auto Pick(D forDouble, S forSigned, U forUnsigned)
{
    // double has to be asked first, because std::is_signed_v<double> is true as well and would
    // lead to the signed 64-bit choice. The branches are settled at compile time, so each T may
    // return a different member pointer type.
    if constexpr (std::is_same_v<T, double>)
    {
        return forDouble;
    }
    else if constexpr (std::is_signed_v<T>)
    {
        return forSigned;
    }
    else
    {
        return forUnsigned;
    }
}

// T is deduced from the output pointers and selects the member function; a and b are the factor
// and offset of the unit scale.
template <class T>
int TypeRange(const CParameterSimpleDataType& type, double a, double b, T* minimum, T* maximum)
{
    using C = CParameterSimpleDataType;
    return (type.*Pick<T>(&C::GetRangeDouble, &C::GetRangeInt64, &C::GetRangeUInt64))(a, b, minimum, maximum);
}

template <class T>
int TypeValues(const CParameterEnumDataType& type, double a, double b, std::vector<T>* values)
{
    using C = CParameterEnumDataType;
    return (type.*Pick<T>(&C::GetValuesDouble, &C::GetValuesInt64, &C::GetValuesUInt64))(a, b, values);
}

// This overload serves booleans. Which of the two overloads runs depends on the static type the
// caller casts to, so the cast has to follow IsEnumeration or IsBoolean.
template <class T>
int TypeValues(const CParameterSimpleDataType& type, double a, double b, std::vector<T>* values)
{
    using C = CParameterSimpleDataType;
    return (type.*Pick<T>(&C::GetBooleanValuesDouble, &C::GetBooleanValuesInt64, &C::GetBooleanValuesUInt64))(
        a, b, values);
}

// Whether a number of the structure range fits T (doubles always do).
template <class T>
bool Fits(double number)
{
    if constexpr (std::is_same_v<T, double>)
    {
        return true;
    }
    else if constexpr (std::is_signed_v<T>)
    {
        // The bound lies a little below 2^63 (about 9.223e18), so the later cast to a signed
        // 64-bit number is defined. NaN and infinity fail the comparison and are refused.
        return std::fabs(number) < 9.2e18;
    }
    else
    {
        // The same for unsigned numbers: 2^64 is about 1.845e19, and a negative number has no
        // unsigned form.
        return number >= 0.0 && number < 1.8e19;
    }
}

// n decimal places: floor(v / s + 0.5) * s with s = 10^-n.
double RoundToDecimals(double value, int32_t decimals)
{
    // With decimals at 0 or below the loop does not run and the step stays 1, which rounds to
    // whole numbers.
    double step = 1.0;
    for (int32_t i = 0; i < decimals; ++i)
    {
        step /= 10.0;
    }
    // For 1.26 and one decimal the step is 0.1: 12.6 + 0.5 = 13.1, floor gives 13, and the result
    // is 1.3. For -1.26 it is -12.6 + 0.5 = -12.1, floor gives -13, and the result is -1.3.
    return std::floor(value / step + 0.5) * step;
}

// The value as it was, with the target of its reference again (a copy is unresolved).
class CKeptValue
{
public:
    // Takes the target from the original value. It is a plain pointer, so a kept value is meant to
    // live no longer than the one store operation it protects.
    explicit CKeptValue(const CParameterValue& value)
        : m_target(value.GetReference() != nullptr ? value.GetReference()->GetTarget() : nullptr)
    {
        m_value.CopyFrom(value);
    }
    const CParameterValue& Get() const { return m_value; }
    // The copy has to come first, since it replaces the reference on which the target is then set.
    void Restore(CParameterValue& value) const
    {
        value.CopyFrom(m_value);
        if (value.GetReference() != nullptr)
        {
            value.GetReference()->SetTarget(m_target);
        }
    }

private:
    CParameterValue m_value;
    CParameterEntry* m_target;
};

// The 64-bit count of the restriction lists: a pointer-sized count, 64 bits in this build.
void SerializeRestrictions(CArchive& archive, std::vector<CParameterFieldbus>* fieldbuses,
                           std::vector<CParameterControllerType>* controllers)
{
    // Writes the count as eight bytes, lowest first, so 258 goes out as 2, 1 and six zeros
    // whatever the machine's byte order. Each restriction follows as its flag and then its type,
    // the order in which load reads them.
    auto store = [&](const auto& list) {
        const uint64_t count = list.size();
        for (int shift = 0; shift < 64; shift += 8)
        {
            archive << static_cast<uint8_t>(count >> shift);
        }
        for (const auto& restriction : list)
        {
            archive << restriction.IsNotAvailable() << restriction.GetType();
        }
    };
    // The counterpart of store: the count is put together from eight bytes, lowest first, and then
    // the flag and type pairs are read.
    auto load = [&](auto& list) {
        uint64_t count = 0;
        for (int shift = 0; shift < 64; shift += 8)
        {
            uint8_t byte = 0;
            archive >> byte;
            // The byte is widened before the shift; as an int it could not be shifted by 32 or
            // more.
            count |= static_cast<uint64_t>(byte) << shift;
        }
        // Each restriction holds a flag and a text prefix: at least 5 bytes.
        if (count > (uint64_t{1} << 32))
        {
            // Refusing counts above 2^32 here keeps the multiplication by 5 below within 64 bits.
            throw CArchiveException(CArchiveException::endOfFile);
        }
        // The least size the list can have is asked for before the old list is emptied and the
        // loop starts filling it.
        archive.EnsureRemaining(count * 5);
        list.clear();
        for (uint64_t i = 0; i < count; ++i)
        {
            int32_t notAvailable = 0;
            CStdStr type;
            archive >> notAvailable >> type;
            // The constructor takes the flag as text, so the stored number is turned back into the
            // word for it or into an empty text.
            list.emplace_back(type, notAvailable != 0 ? "NotAvailable" : "");
        }
    };
    if (archive.IsStoring())
    {
        // One of the two lists must be given. The fieldbus list wins if present; otherwise the
        // controller pointer is dereferenced without a test.
        fieldbuses != nullptr ? store(*fieldbuses) : store(*controllers);
    }
    else
    {
        fieldbuses != nullptr ? load(*fieldbuses) : load(*controllers);
    }
}

// With nothing selected, no restriction hides the entry. Otherwise it is hidden by a restriction
// that both names the selected fieldbus and is marked not available; one without that mark has no
// effect.
bool Visible(const CStdStr& selected, const std::vector<CParameterFieldbus>& restrictions)
{
    return selected.empty() || std::none_of(restrictions.begin(), restrictions.end(), [&](const auto& restriction) {
               return restriction.GetType() == selected && restriction.IsNotAvailable();
           });
}

// The same rule as Visible, applied to the controller type.
bool VisibleController(const CStdStr& selected, const std::vector<CParameterControllerType>& restrictions)
{
    return selected.empty() || std::none_of(restrictions.begin(), restrictions.end(), [&](const auto& restriction) {
               return restriction.GetType() == selected && restriction.IsNotAvailable();
           });
}
}

CParameterEntry::CParameterEntry()
{
    SetClassName();
}

CParameterEntry::~CParameterEntry()
{
    // Dependents and observers are released first, while the entry's value and lists are still
    // whole, as their callbacks receive this entry.
    DetachAll();
    // References whose target this is (its own value's included) forget it before anything dies.
    const std::vector<CParameterReference*> referrers = m_referrers;
    // The member list is emptied before the calls, so a RemoveReferrer made during ForgetTarget
    // finds nothing to erase and cannot disturb the loop, which runs over the copy.
    m_referrers.clear();
    for (CParameterReference* reference : referrers)
    {
        reference->ForgetTarget();
    }
}

// Cuts the ties to dependents and observers for the destructor and for Reset. Both lists are
// copied and emptied before the calls go out, so a callback that unregisters itself works on an
// empty list and the loops stay valid.
void CParameterEntry::DetachAll()
{
    const std::vector<CParameterDependencies*> dependents = m_dependents;
    m_dependents.clear();
    for (CParameterDependencies* dependent : dependents)
    {
        dependent->RemoveWatchedEntry(this);
    }
    const std::vector<IParameterEntryObserver*> observers = m_observers;
    m_observers.clear();
    for (IParameterEntryObserver* observer : observers)
    {
        if (!observer->OnUnadvised(this))
        {
            // An observer that answers 0 ends the round. The ones after it are not told, though
            // the list has already dropped them.
            break;
        }
    }
}

void CParameterEntry::SetClassName()
{
    // One static text serves all entries; the entry keeps just a pointer to it, which stays valid
    // for the life of the program.
    static const CStdStr name(kEntryClassName);
    m_className = &name;
}

// Brings the entry back to the state of a new one and drops its dependents and observers. The list
// of referrers is not touched here, because the object lives on and references may still aim at
// its address.
int CParameterEntry::Reset()
{
    CParameterEntryBase::Reset();
    DetachAll();
    m_persistent = 0;
    m_setFlag = 0;
    m_debugOnly = 0;
    m_ctoParameter = 0;
    m_subIndex = 0;
    m_dataType.reset();
    m_dataTypeIDRef.clear();
    m_access.SetKind(0);
    m_flagsIDRef.clear();
    m_pdoMapping = 0;
    // The empty state of this field is -1, not 0 as for the flags around it.
    m_objFlags = -1;
    m_fieldbus.clear();
    m_fieldbusRestrictions.clear();
    m_controllerType.clear();
    m_controllerRestrictions.clear();
    m_value.Reset();
    m_unitIDRefs.clear();
    m_unitPhysicalQuantityIDRefs.clear();
    m_units.clear();
    m_allowedValues.clear();
    m_allowedValuesIDRefs.clear();
    m_defaultValues.clear();
    m_userLevels.clear();
    m_spinnerMode.reset();
    m_conditionalSupport.reset();
    m_conditionalSupportIDRef.clear();
    return 1;
}

void CParameterEntry::SetObjectAddress(uint16_t index, uint8_t subIndex)
{
    m_index = index;
    m_subIndex = subIndex;
}

void CParameterEntry::SetSpinnerMode(const CParameterSpinnerMode* spinnerMode)
{
    // A copy is kept, so the caller's object stays the caller's; null removes the mode.
    m_spinnerMode.reset(spinnerMode != nullptr ? spinnerMode->Clone() : nullptr);
}

// --- attributes ---

int CParameterEntry::SetAttributes(SParameterEntryAttributes attributes)
{
    // The attributes arrive by value, so their texts can be moved out instead of copied.
    m_uniqueID = std::move(attributes.uniqueID);
    // The index is cut to 16 bits and the subindex below to 8, without a range check: a subindex
    // of 256 would become 0.
    m_index = static_cast<uint16_t>(attributes.index);
    m_labels = std::move(attributes.labels);
    // A text equal to "true" sets the flag; any other text, an empty one included, gives 0.
    m_persistent = attributes.persistent == "true" ? 1 : 0;
    m_debugOnly = attributes.debugOnly == "true" ? 1 : 0;
    m_subIndex = static_cast<uint8_t>(attributes.subIndex);
    m_dataType.reset();
    // A type whose code is kUnset counts as no type, as it does in SetDataType.
    if (attributes.dataType != nullptr && attributes.dataType->GetTypeCode() != ParameterTypeCode::kUnset)
    {
        m_dataType = ShareDataTypeLike(*attributes.dataType);
    }
    m_dataTypeIDRef = std::move(attributes.dataTypeIDRef);
    m_access.SetKind(attributes.access);
    m_flagsIDRef = std::move(attributes.flagsIDRef);
    m_objFlags = attributes.objFlags;
    m_value.SetDisplayFormat(attributes.displayFormat);
    // The entry's type has been replaced by now, so the defaults and the value below are given the
    // new one. Without a type they are handed null.
    for (const auto& value : m_defaultValues)
    {
        value->SetDisplayFormat(attributes.displayFormat);
        value->SetDataType(m_dataType.get());
    }
    m_value.SetDataType(m_dataType.get());
    m_conditionalSupport.reset();
    // A support without a unique ID counts as none given.
    if (attributes.conditionalSupport != nullptr && !attributes.conditionalSupport->GetUniqueID().empty())
    {
        m_conditionalSupport.reset(attributes.conditionalSupport->Clone());
    }
    m_conditionalSupportIDRef = std::move(attributes.conditionalSupportIDRef);
    return 1;
}

void CParameterEntry::SetConditionalSupport(const CParameterConditionalSupport* support)
{
    m_conditionalSupport.reset(support != nullptr ? support->Clone() : nullptr);
}

// Replaces the type and passes it on to the value, the allowed values and the defaults. For null
// or an unset type the entry itself ends up without a type and the answer is 0, while those three
// keep the types they have.
int CParameterEntry::SetDataType(const CParameterDataType* dataType)
{
    m_dataType.reset();
    if (dataType == nullptr || dataType->GetTypeCode() == ParameterTypeCode::kUnset)
    {
        return 0;
    }
    m_dataType = ShareDataTypeLike(*dataType);
    m_value.SetDataType(dataType);
    for (const auto& allowedValues : m_allowedValues)
    {
        allowedValues->SetDataType(dataType);
    }
    for (const auto& value : m_defaultValues)
    {
        value->SetDataType(dataType);
    }
    return 1;
}

int CParameterEntry::SetFlags(CParameterFlags& flags)
{
    CStdStr text;
    // Without an access text nothing in the entry is changed. Once past this point all fields are
    // taken over, even if the access text itself is refused; the answer reports just that refusal.
    if (!flags.GetAccessText(&text))
    {
        return 0;
    }
    m_persistent = flags.GetBackup();
    m_setFlag = flags.GetSet();
    const int answer = m_access.SetFromText(text);
    // A mapping that was not given is worked out inside the flags object itself, which is why the
    // parameter is not const.
    if (!flags.IsPdoMappingGiven())
    {
        flags.DerivePdoMapping();
    }
    m_pdoMapping = flags.GetPdoMapping();
    m_fieldbusRestrictions = flags.GetFieldbusRestrictions();
    m_controllerRestrictions = flags.GetControllerRestrictions();
    // Counts above 0 become 1; zero and negative numbers become 0.
    m_ctoParameter = flags.GetCtoParameter() > 0 ? 1 : 0;
    return answer;
}

int CParameterEntry::AddUnit(const CParameterUnit& unit)
{
    std::unique_ptr<CParameterUnit> clone(unit.Clone());
    if (!clone)
    {
        return 0;
    }
    // The clone must belong to this entry, not to the one the source unit was taken from.
    clone->SetOwner(this);
    m_units.push_back(std::move(clone));
    return 1;
}

// Copies the argument and hands the copy to the overload that takes ownership, so owner and data
// type are set in one place.
int CParameterEntry::AddAllowedValues(const CParameterAllowedValues& allowedValues)
{
    auto copy = std::make_unique<CParameterAllowedValues>();
    copy->CopyFrom(allowedValues);
    return AddAllowedValues(std::move(copy));
}

int CParameterEntry::AddAllowedValues(std::unique_ptr<CParameterAllowedValues> allowedValues)
{
    // The pointer is used at once and must not be null.
    allowedValues->SetOwner(this);
    // Without a type of its own the entry leaves the allowed values with the type they brought
    // along.
    if (m_dataType)
    {
        allowedValues->SetDataType(m_dataType.get());
    }
    m_allowedValues.push_back(std::move(allowedValues));
    return 1;
}

int CParameterEntry::AddDefaultValue(const CParameterValue& value)
{
    return AddDefaultValue(std::unique_ptr<CParameterValue>(CParameterValue::Clone(value)));
}

// Takes the value over. It must not be null, since later loops over the defaults use their items
// without a test.
int CParameterEntry::AddDefaultValue(std::unique_ptr<CParameterValue> value)
{
    if (m_dataType)
    {
        value->SetDataType(m_dataType.get());
    }
    m_defaultValues.push_back(std::move(value));
    return 1;
}

CParameterEntry& CParameterEntry::CopyFrom(const CParameterEntry& other)
{
    // Copying an entry onto itself has to stop here, because the Reset below would empty the
    // source.
    if (&other == this)
    {
        return *this;
    }
    // Reset also drops this entry's own dependents and observers. Those of the other entry are not
    // taken over, so the copy starts with nobody watching it, and its references need resolving
    // again.
    Reset();
    CParameterEntryBase::CopyFrom(other);
    m_persistent = other.m_persistent;
    m_ctoParameter = other.m_ctoParameter;
    m_setFlag = other.m_setFlag;
    m_debugOnly = other.m_debugOnly;
    m_subIndex = other.m_subIndex;
    if (other.m_dataType)
    {
        m_dataType.reset(other.m_dataType->Clone());
    }
    m_dataTypeIDRef = other.m_dataTypeIDRef;
    m_flagsIDRef = other.m_flagsIDRef;
    m_pdoMapping = other.m_pdoMapping;
    m_objFlags = other.m_objFlags;
    m_fieldbus = other.m_fieldbus;
    m_fieldbusRestrictions = other.m_fieldbusRestrictions;
    m_controllerType = other.m_controllerType;
    m_controllerRestrictions = other.m_controllerRestrictions;
    m_access.SetKind(other.m_access.GetKind());
    m_value.CopyFrom(other.m_value);
    for (const auto& unit : other.m_units)
    {
        // AddUnit makes the clone and sets this entry as its owner.
        AddUnit(*unit);
    }
    m_unitIDRefs = other.m_unitIDRefs;
    m_unitPhysicalQuantityIDRefs = other.m_unitPhysicalQuantityIDRefs;
    for (const auto& allowedValues : other.m_allowedValues)
    {
        // Built here and not through AddAllowedValues, so the copies keep the types they were
        // copied with instead of being given the entry's type again.
        auto copy = std::make_unique<CParameterAllowedValues>();
        copy->CopyFrom(*allowedValues);
        copy->SetOwner(this);
        m_allowedValues.push_back(std::move(copy));
    }
    m_allowedValuesIDRefs = other.m_allowedValuesIDRefs;
    ArchiveLists::CopyOwned(m_defaultValues, other.m_defaultValues);
    m_userLevels = other.m_userLevels;
    SetSpinnerMode(other.m_spinnerMode.get());
    ArchiveLists::CopyOptional(m_conditionalSupport, other.m_conditionalSupport);
    m_conditionalSupportIDRef = other.m_conditionalSupportIDRef;
    return *this;
}

// The caller owns the new entry. As with CopyFrom, the watchers stay with the original.
CParameterEntryBase* CParameterEntry::Clone() const
{
    auto* clone = new CParameterEntry();
    clone->CopyFrom(*this);
    return clone;
}

// One list of fields serves both storing and loading, so its order is the archive format: moving,
// adding or removing a field makes existing archives unreadable. Guarded gets Reset as the way
// back to an empty entry.
void CParameterEntry::Serialize(CArchive& archive)
{
    ArchiveLists::Guarded(
        archive,
        [&] {
            CParameterEntryBase::Serialize(archive);
            for (int32_t* flag : {&m_persistent, &m_ctoParameter, &m_setFlag, &m_debugOnly})
            {
                ArchiveLists::Field(archive, *flag);
            }
            ArchiveLists::Field(archive, m_subIndex);
            SerializeOptionalDataType(archive, m_dataType);
            ArchiveLists::Field(archive, m_dataTypeIDRef);
            // The access kind can be reached just through its getter and setter, so it travels in
            // a local. When storing, the same kind is set again.
            int32_t access = m_access.GetKind();
            ArchiveLists::Field(archive, access);
            m_access.SetKind(access);
            m_value.Serialize(archive);
            ArchiveLists::Field(archive, m_flagsIDRef);
            ArchiveLists::Field(archive, m_pdoMapping);
            ArchiveLists::Field(archive, m_objFlags);
            ArchiveLists::Field(archive, m_fieldbus);
            SerializeRestrictions(archive, &m_fieldbusRestrictions, nullptr);
            ArchiveLists::Field(archive, m_controllerType);
            SerializeRestrictions(archive, nullptr, &m_controllerRestrictions);
            ArchiveLists::Owned(archive, m_units);
            ArchiveLists::Plain(archive, m_unitIDRefs);
            ArchiveLists::Plain(archive, m_unitPhysicalQuantityIDRefs);
            // This number holds a fixed place in the format. It is written as 0, and what is read
            // is dropped, but it must stay for the fields after it to line up.
            int32_t reserved = 0;
            ArchiveLists::Field(archive, reserved);
            ArchiveLists::Owned(archive, m_allowedValues);
            ArchiveLists::Plain(archive, m_allowedValuesIDRefs);
            ArchiveLists::Owned(archive, m_defaultValues);
            ArchiveLists::Plain(archive, m_userLevels);
            ArchiveLists::Optional(archive, m_spinnerMode);
            ArchiveLists::Optional(archive, m_conditionalSupport);
            ArchiveLists::Field(archive, m_conditionalSupportIDRef);
        },
        [&] { Reset(); });
    // Loaded units and allowed values are new objects and need this entry as their owner. When
    // storing, the two loops just set the same owner again.
    for (const auto& unit : m_units)
    {
        unit->SetOwner(this);
    }
    for (const auto& allowedValues : m_allowedValues)
    {
        allowedValues->SetOwner(this);
    }
}

// --- the entry interface ---

int CParameterEntry::ClearValue()
{
    // A value without data has nothing to clear and gives 0.
    if (m_value.GetDataSize() == 0)
    {
        return 0;
    }
    const std::vector<uint8_t> zeros(m_value.GetDataSize(), 0);
    // Writes zeros over the present size directly, not through StoreValue, so this call neither
    // updates dependents nor tells observers.
    return m_value.SetRawData(zeros.data(), static_cast<uint32_t>(zeros.size()));
}

// The unit here is the unit of size, such as SizeUnit::kBits, not a physical unit. Without a type
// the size is 0.
uint32_t CParameterEntry::GetDataSize(int unit) const
{
    return m_dataType ? m_dataType->GetSize(unit) : 0;
}

int CParameterEntry::Advise(IParameterEntryObserver* observer)
{
    if (observer == nullptr)
    {
        return 0;
    }
    // Advising twice counts as success but calls nothing and adds no second entry to the list, so
    // one change is reported once.
    if (std::find(m_observers.begin(), m_observers.end(), observer) != m_observers.end())
    {
        return 1;
    }
    // The observer hears of the entry before it is in the list, so a change made inside this
    // callback does not reach it yet.
    observer->OnAdvised(this);
    if (const CParameterDataType* type = m_value.GetDataType(); type != nullptr && type->GetTypeCode() == ParameterTypeCode::kStructure)
    {
        // For a structure the observer is registered with each member as well, since StoreMember
        // also notifies through the member. Members that already have it are skipped.
        for (const auto& member : static_cast<const CParameterStructDataType*>(type)->GetVariables())
        {
            if (!member->HasObserver(observer))
            {
                observer->OnMemberAdvised(member.get());
                member->AddObserver(observer);
            }
        }
    }
    m_observers.push_back(observer);
    return 1;
}

namespace
{
// Undoes the member registration made by Advise; a value that is not a structure has nothing to
// undo.
void RemoveFromMembers(const CParameterValue& value, IParameterEntryObserver* observer)
{
    const CParameterDataType* type = value.GetDataType();
    if (type != nullptr && type->GetTypeCode() == ParameterTypeCode::kStructure)
    {
        for (const auto& member : static_cast<const CParameterStructDataType*>(type)->GetVariables())
        {
            member->RemoveObserver(observer);
        }
    }
}
}

int CParameterEntry::Unadvise(IParameterEntryObserver* observer)
{
    // An observer that is not registered counts as already removed and gives 1.
    if (std::find(m_observers.begin(), m_observers.end(), observer) == m_observers.end())
    {
        return 1;
    }
    RemoveFromMembers(m_value, observer);
    // The observer asked for this itself, so OnUnadvised is not called, unlike in UnadviseAll.
    m_observers.erase(std::remove(m_observers.begin(), m_observers.end(), observer), m_observers.end());
    return 1;
}

// Empties the list before the calls, so callbacks that unadvise find nothing left to do. An
// observer that answers 0 ends the round, and the result is then 0.
int CParameterEntry::UnadviseAll()
{
    const std::vector<IParameterEntryObserver*> observers = m_observers;
    m_observers.clear();
    for (IParameterEntryObserver* observer : observers)
    {
        RemoveFromMembers(m_value, observer);
        if (!observer->OnUnadvised(this))
        {
            return 0;
        }
    }
    return 1;
}

CParameterEntryBase* CParameterEntry::FindByUniqueId(const CStdStr& uniqueID)
{
    return m_uniqueID == uniqueID ? this : nullptr;
}

CParameterEntryBase* CParameterEntry::FindByIndex(uint16_t index, uint8_t subIndex)
{
    return m_index == index && m_subIndex == subIndex ? this : nullptr;
}

int CParameterEntry::GetEntryCount() const
{
    return 1;
}

// The entry must pass all its gates: fieldbus, filter, filter set and controller type. A filter or
// filter set that is not there lets everything through.
int CParameterEntry::IsVisible() const
{
    if (!Visible(m_fieldbus, m_fieldbusRestrictions))
    {
        return 0;
    }
    if (m_filter != nullptr && !m_filter->Admits(m_index, m_subIndex))
    {
        return 0;
    }
    if (m_filterSet != nullptr && !m_filterSet->Admits(m_index, m_subIndex))
    {
        return 0;
    }
    return VisibleController(m_controllerType, m_controllerRestrictions) ? 1 : 0;
}

int CParameterEntry::IsReserved() const
{
    // The internal level has to be the single one; an entry that lists a second user level is not
    // reserved.
    return m_userLevels.size() == 1 && m_userLevels.front() == "USR_Internal" ? 1 : 0;
}

int CParameterEntry::SetFieldbus(const CStdStr& fieldbus)
{
    // Takes effect the next time IsVisible is asked; nothing is resolved or notified here.
    m_fieldbus = fieldbus;
    return 1;
}

int CParameterEntry::SetControllerType(const CStdStr& controllerType)
{
    m_controllerType = controllerType;
    return 1;
}

// --- values ---

int CParameterEntry::GetValueData(const uint8_t** bytes, uint32_t* count) const
{
    if (bytes == nullptr || count == nullptr)
    {
        return 0;
    }
    // References are followed to the value that holds the data. The bytes are not copied: the
    // pointer leads into that value and is good just until it changes or goes away. On 0 the
    // outputs are left as they were.
    const CParameterValue* value = m_value.FollowReferences();
    if (value == nullptr || value->GetData() == nullptr || value->GetDataSize() == 0)
    {
        return 0;
    }
    *bytes = value->GetData();
    *count = value->GetDataSize();
    return 1;
}

int CParameterEntry::CopyValueData(uint8_t* buffer, uint32_t count) const
{
    const int32_t access = m_access.GetKind();
    // Only these three access kinds let the bytes out. For a reference the target applies the same
    // test to its own access, so both entries have to permit it.
    if (access != 1 && access != 2 && access != 4)
    {
        return 0;
    }
    if (m_value.IsReference())
    {
        const CParameterReference* reference = m_value.GetReference();
        // The link object has to live until the recursive call returns, as it stands for one step
        // of the chain. If it refuses the step, or the reference is unresolved, the answer is 0.
        const CReferenceChain link(reference->GetUniqueIDRef());
        return link.IsAllowed() && reference->GetTarget() != nullptr ? reference->GetTarget()->CopyValueData(buffer, count)
                                                                     : 0;
    }
    // The count must match exactly, with no partial copy: a 4-byte value asked for with a count of
    // 8 gives 0. A computed value has no bytes to give here.
    if (m_value.IsComputed() || buffer == nullptr || count == 0 || m_value.GetDataSize() == 0 ||
        count != m_value.GetDataSize())
    {
        return 0;
    }
    std::memcpy(buffer, m_value.GetData(), count);
    return 1;
}

// The common path of the setters for the whole value. The store call may leave the value half
// changed when it fails, since the snapshot puts it back together with the reference's target.
template <class Store>
int CParameterEntry::StoreValue(Store store)
{
    const CKeptValue kept(m_value);
    if (!store())
    {
        kept.Restore(m_value);
        return 0;
    }
    // Dependents come before observers, so the observers see the state after ranges and units have
    // settled. They are updated even if the same value was stored again.
    UpdateDependents();
    // The comparison is made after the dependents ran. If 10 became 20 and a dependent brought it
    // back to 10, no notification goes out from here.
    if (!m_value.IsEqual(kept.Get()))
    {
        NotifyObservers();
    }
    return 1;
}

int CParameterEntry::SetValueData(const uint8_t* bytes, uint32_t count)
{
    // A write to a reference lands in the target, whose own StoreValue then updates and tells the
    // target's watchers.
    if (m_value.IsReference())
    {
        const CParameterReference* reference = m_value.GetReference();
        const CReferenceChain link(reference->GetUniqueIDRef());
        return link.IsAllowed() && reference->GetTarget() != nullptr ? reference->GetTarget()->SetValueData(bytes, count)
                                                                     : 0;
    }
    // The size must equal the present one, so raw bytes cannot change the length of the value.
    return StoreValue([&] { return count == m_value.GetDataSize() && m_value.SetRawData(bytes, count); });
}

// Stores without checking ranges or lists; AssignValue adds that check.
int CParameterEntry::SetValue(const CParameterValue& value)
{
    return StoreValue([&] {
        if (!m_dataType)
        {
            // Without a type there is nothing to convert to, so the value is taken over as it is.
            m_value.CopyFrom(value);
            return true;
        }
        // The entry's type is set first, because the assignment converts into it. Data reached
        // through a reference is tried before the conversion, and if both fail StoreValue restores
        // the old value.
        m_value.SetDataType(m_dataType.get());
        return m_value.CopyDataFromReference(value) || m_value.AssignConverted(value);
    });
}

// Stores first and checks afterwards, as the limits may depend on parameters that the new value
// changes. A refused value is therefore seen by dependents and observers for a moment, before the
// second round below.
int CParameterEntry::AssignValue(const CParameterValue& value)
{
    // A snapshot of its own is needed, because the one inside SetValue is gone when that call
    // returns.
    const CKeptValue kept(m_value);
    if (!SetValue(value))
    {
        return 0;
    }
    double number = 0.0;
    // The value is checked in the scale of the unit in force, the same scale in which
    // IsAllowedDouble gets its limits.
    const bool allowed = GetScaledValue(&m_value, &number, nullptr) && IsAllowedDouble(number);
    if (allowed)
    {
        return 1;
    }
    kept.Restore(m_value);
    // The watchers have already reacted to the refused value, so they are updated and told again
    // after the old one is back.
    UpdateDependents();
    NotifyObservers();
    return 0;
}

// --- units ---

int CParameterEntry::RefreshUnits(const CStdStr& memberName)
{
    // The guard object must live through the whole loop, as Refresh may lead back into this entry.
    // A refusal ends the call with 0.
    const CPropagationDepth depth(m_uniqueID);
    if (!depth.IsAllowed())
    {
        return 0;
    }
    int found = 0;
    // Goes by position and reads the size anew on each pass, so no iterator is held while Refresh
    // runs. The answer says whether a unit names this member, not whether its refresh succeeded.
    for (size_t i = 0; i < m_units.size(); ++i)
    {
        if (m_units[i]->GetVarDeclarationIDRef() == memberName)
        {
            found = 1;
            m_units[i]->Refresh();
        }
    }
    return found;
}

// The first unit in list order whose configuration is active and which is supported wins. An empty
// member name stands for the whole value. Nothing is refreshed here, so const callers see the
// state left by the last refresh; null leads callers to a factor of 1 and an offset of 0.
CParameterUnit* CParameterEntry::UnitInForce(const CStdStr& memberName) const
{
    for (const auto& unit : m_units)
    {
        if (unit->IsConfigurationActive(memberName, 0) && unit->IsSupported(memberName, 0))
        {
            return unit.get();
        }
    }
    return nullptr;
}

// Refreshes the units of this member before choosing, which UnitInForce alone does not do.
CParameterUnit* CParameterEntry::FindUnit(const CStdStr& memberName)
{
    RefreshUnits(memberName);
    return UnitInForce(memberName);
}

CParameterUnit* CParameterEntry::FindActiveUnit()
{
    return FindUnit(CStdStr());
}

int CParameterEntry::GetUnitScaling(const CStdStr& memberName, double* factor, double* offset, CStdStr* label) const
{
    if (factor == nullptr || offset == nullptr)
    {
        return 0;
    }
    // Having no unit in force is not a failure: the scale is then 1 and 0 with an empty label, and
    // the answer is still 1.
    const CParameterUnit* unit = UnitInForce(memberName);
    *factor = unit != nullptr ? unit->GetMultiplier() : 1.0;
    *offset = unit != nullptr ? unit->GetOffset() : 0.0;
    if (label != nullptr)
    {
        *label = unit != nullptr ? unit->GetLabels().GetLabel() : CStdStr();
    }
    return 1;
}

// The value may be another than the entry's own, such as a default, but it is scaled with this
// entry's unit. The label is written before the number is worked out, so it may be set even if the
// answer is 0.
int CParameterEntry::GetScaledValue(const CParameterValue* value, double* number, CStdStr* unitLabel) const
{
    double factor = 1.0;
    double offset = 0.0;
    if (value == nullptr || !GetUnitScaling(CStdStr(), &factor, &offset, unitLabel))
    {
        return 0;
    }
    return value->GetScaledDouble(factor, offset, number);
}

// The number is given in the unit's scale. No limit is checked here, so callers such as
// CoerceToAllowedValues make sure of that beforehand.
int CParameterEntry::SetValueFromDouble(double number)
{
    double factor = 1.0;
    double offset = 0.0;
    GetUnitScaling(CStdStr(), &factor, &offset, nullptr);
    return StoreValue([&] { return m_value.SetScaledDouble(factor, offset, number) != 0; });
}

int CParameterEntry::SetValueFromScaled(int64_t number)
{
    double factor = 1.0;
    double offset = 0.0;
    GetUnitScaling(CStdStr(), &factor, &offset, nullptr);
    // Keeps the number a 64-bit integer in the call, since a double holds whole numbers exactly
    // just up to 2^53.
    return StoreValue([&] { return m_value.SetScaledInt64(factor, offset, number) != 0; });
}

int CParameterEntry::FormatScaledValue(const CParameterValue* value, CStdStr* text, CStdStr* unitLabel,
                                       int format) const
{
    if (value == nullptr)
    {
        return 0;
    }
    const CParameterUnit* unit = UnitInForce(CStdStr());
    if (unitLabel != nullptr)
    {
        *unitLabel = unit != nullptr ? unit->GetLabels().GetLabel() : CStdStr();
    }
    // A negative number of decimal places is raised to 0 before the cast, which would otherwise
    // make it a huge unsigned one.
    return value->FormatScaledText(unit != nullptr ? unit->GetMultiplier() : 1.0, unit != nullptr ? unit->GetOffset() : 0.0,
                                   unit != nullptr ? static_cast<uint32_t>(std::max(unit->GetDecimalPlaces(), 0)) : 0,
                                   text, format);
}

// --- ranges and allowed values ---

CParameterAllowedValues* CParameterEntry::FindAllowedValues(const CStdStr& memberName) const
{
    // The first pass asks the supports afresh, since they hang on other parameters' current
    // values. Ranges are evaluated just for lists in force, as the others will not be used.
    for (const auto& allowedValues : m_allowedValues)
    {
        if (CParameterConditionalSupport* support = allowedValues->GetConditionalSupport())
        {
            support->Evaluate();
        }
        if (allowedValues->IsInForce())
        {
            for (const auto& range : allowedValues->Ranges())
            {
                if (range->ConditionalSupport())
                {
                    range->ConditionalSupport()->Evaluate();
                }
            }
        }
    }
    // The choice is made in a second pass, when all supports are up to date. The first list in
    // force for the member wins.
    for (const auto& allowedValues : m_allowedValues)
    {
        if (allowedValues->GetVarDeclarationIDRef() == memberName && allowedValues->IsInForce())
        {
            return allowedValues.get();
        }
    }
    return nullptr;
}

template <class T>
int CParameterEntry::RangeOf(T* minimum, T* maximum) const
{
    // Limits are looked for in three steps: the active range, the simple type's own range, and the
    // bit width of a structure.
    if (!m_dataType || minimum == nullptr || maximum == nullptr)
    {
        return 0;
    }
    double factor = 1.0;
    double offset = 0.0;
    GetUnitScaling(CStdStr(), &factor, &offset, nullptr);
    const CParameterAllowedValues* allowedValues = FindAllowedValues(CStdStr());
    if (const CParameterRange* range = allowedValues != nullptr ? allowedValues->FindActiveRange() : nullptr)
    {
        // An active range that cannot give its limits ends the search with 0; the wider range of
        // the type is not used in its place.
        if (!range->GetLimits(factor, offset, minimum, maximum))
        {
            return 0;
        }
        // The double range shows as many places as the unit; the integer one is never rounded.
        const CParameterUnit* unit = UnitInForce(CStdStr());
        // With one decimal place a minimum of 1.26 is returned as 1.3. Units without decimal
        // places leave the limits unrounded.
        if constexpr (std::is_same_v<T, double>)
        {
            if (unit != nullptr && unit->GetDecimalPlaces() > 0)
            {
                *minimum = RoundToDecimals(*minimum, unit->GetDecimalPlaces());
                *maximum = RoundToDecimals(*maximum, unit->GetDecimalPlaces());
            }
        }
        return 1;
    }
    if (IsSimple(m_dataType.get()))
    {
        return TypeRange(*static_cast<const CParameterSimpleDataType*>(m_dataType.get()), factor, offset, minimum, maximum);
    }
    if (m_dataType->GetTypeCode() == ParameterTypeCode::kStructure)
    {
        // A structure is treated as one unsigned number of all its bits: 16 bits with factor 0.5
        // and offset 0 give 0 to 65535 * 0.5 = 32767.5. The exponent is capped at 65, just enough
        // for the test below to refuse anything above 64 bits.
        const uint32_t bits = m_dataType->GetSize(SizeUnit::kBits);
        const double top = (std::ldexp(1.0, static_cast<int>(std::min<uint32_t>(bits, 65))) - 1.0) * factor + offset;
        // At 64 bits and factor 1 the top is about 1.84e19, which the double form accepts and both
        // integer forms refuse.
        if (bits > 64 || !Fits<T>(top) || !Fits<T>(offset))
        {
            return 0;
        }
        *minimum = static_cast<T>(offset);
        *maximum = static_cast<T>(top);
        return 1;
    }
    // Other types, enumerations among them, have no range unless an active one was given; they are
    // checked against their lists instead.
    return 0;
}

int CParameterEntry::GetRange(double* minimum, double* maximum) const
{
    return RangeOf(minimum, maximum);
}

int CParameterEntry::GetRangeInt64(int64_t* minimum, int64_t* maximum) const
{
    return RangeOf(minimum, maximum);
}

int CParameterEntry::GetRangeUInt64(uint64_t* minimum, uint64_t* maximum) const
{
    return RangeOf(minimum, maximum);
}

template <class T>
int CParameterEntry::AllowedNumbersOf(const CStdStr& memberName, const CParameterDataType* type, double factor,
                                      double offset, std::vector<T>* values) const
{
    if (values == nullptr)
    {
        return 0;
    }
    // A list in force has the last word: its answer is returned as it is, and the type's own
    // values are not consulted.
    if (const CParameterAllowedValues* allowedValues = FindAllowedValues(memberName))
    {
        return allowedValues->CollectAllowed(*this, SNumberScale{factor, offset}, values);
    }
    values->clear();
    if (IsEnumeration(type))
    {
        return TypeValues(*static_cast<const CParameterEnumDataType*>(type), factor, offset, values);
    }
    // A simple type other than boolean has no list, so the answer is 0 with an empty vector.
    // GetDefaultScaledValue takes that 0 as the sign to use the range.
    return IsBoolean(type) && TypeValues(*static_cast<const CParameterSimpleDataType*>(type), factor, offset, values);
}

template <class T>
int CParameterEntry::CollectAllowedNumbers(std::vector<T>* values) const
{
    if (!m_dataType)
    {
        return 0;
    }
    double factor = 1.0;
    double offset = 0.0;
    // The numbers are scaled like those of GetScaledValue, so the two can be compared directly.
    GetUnitScaling(CStdStr(), &factor, &offset, nullptr);
    return AllowedNumbersOf(CStdStr(), m_dataType.get(), factor, offset, values);
}

int CParameterEntry::GetAllowedValues(std::vector<double>* values) const
{
    return CollectAllowedNumbers(values);
}

int CParameterEntry::GetAllowedValuesInt64(std::vector<int64_t>* values) const
{
    return CollectAllowedNumbers(values);
}

int CParameterEntry::GetAllowedValuesUInt64(std::vector<uint64_t>* values) const
{
    return CollectAllowedNumbers(values);
}

int CParameterEntry::AllowedTextsOf(const CStdStr& memberName, const CParameterDataType* type,
                                    const STextScale& scale, std::vector<CStdStr>* texts) const
{
    if (texts == nullptr)
    {
        return 0;
    }
    // The same order of sources as in AllowedNumbersOf, so texts and numbers come from the same
    // list.
    if (const CParameterAllowedValues* allowedValues = FindAllowedValues(memberName))
    {
        return allowedValues->CollectAllowed(*this, scale, texts);
    }
    texts->clear();
    if (IsEnumeration(type))
    {
        return static_cast<const CParameterEnumDataType*>(type)->GetValueTexts(scale.factor, scale.offset,
                                                                               scale.decimals, texts, scale.format);
    }
    // Boolean texts take no decimal places and no format.
    return IsBoolean(type) &&
           static_cast<const CParameterSimpleDataType*>(type)->GetBooleanTexts(scale.factor, scale.offset, texts);
}

int CParameterEntry::GetAllowedValueTexts(std::vector<CStdStr>* texts, int format) const
{
    if (!m_dataType)
    {
        return 0;
    }
    const CParameterUnit* unit = UnitInForce(CStdStr());
    const STextScale scale{unit != nullptr ? unit->GetMultiplier() : 1.0, unit != nullptr ? unit->GetOffset() : 0.0,
                           unit != nullptr ? static_cast<uint32_t>(std::max(unit->GetDecimalPlaces(), 0)) : 0, format};
    return AllowedTextsOf(CStdStr(), m_dataType.get(), scale, texts);
}

// Enumerations are tested by membership and everything else by the range alone, with both limits
// included: for 0 to 10, 10 is allowed and 10.5 is not. An entry without a type has no range and
// allows nothing.
template <class T>
int CParameterEntry::IsAllowedNumber(T number) const
{
    if (IsEnumeration(m_dataType.get()))
    {
        std::vector<T> values;
        return CollectAllowedNumbers(&values) && std::find(values.begin(), values.end(), number) != values.end();
    }
    T minimum = 0;
    T maximum = 0;
    return RangeOf(&minimum, &maximum) && minimum <= number && number <= maximum;
}

int CParameterEntry::IsAllowedDouble(double number) const
{
    return IsAllowedNumber(number);
}

int CParameterEntry::IsAllowedInt64(int64_t number) const
{
    return IsAllowedNumber(number);
}

int CParameterEntry::IsAllowedUInt64(uint64_t number) const
{
    return IsAllowedNumber(number);
}

// A value of 120 with a range of 0 to 100 is set to 100. One already inside is left alone, without
// a store or a notification, and gives 1.
int CParameterEntry::ClampToRange()
{
    double minimum = 0.0;
    double maximum = 0.0;
    double number = 0.0;
    if (!GetRange(&minimum, &maximum) || !GetScaledValue(&m_value, &number, nullptr))
    {
        return 0;
    }
    if (number > maximum)
    {
        return SetValueFromDouble(maximum);
    }
    if (number < minimum)
    {
        return SetValueFromDouble(minimum);
    }
    return 1;
}

int CParameterEntry::CoerceToAllowedValues()
{
    std::vector<double> values;
    double number = 0.0;
    if (!GetAllowedValues(&values) || !GetScaledValue(&m_value, &number, nullptr))
    {
        return 0;
    }
    // A value that is still listed is kept, even if a default configuration would name another.
    if (std::find(values.begin(), values.end(), number) != values.end())
    {
        return 1;
    }
    const CParameterAllowedValues* allowedValues = FindAllowedValues(CStdStr());
    if (allowedValues != nullptr)
    {
        if (const CParameterDefaultConfiguration* configuration = allowedValues->FindDefaultConfiguration(*this))
        {
            // If a default configuration is found its answer is final, and the default value below
            // is not tried.
            return ApplyDefaultConfiguration(CStdStr(), *configuration);
        }
    }
    double fallback = 0.0;
    // The default is stored only if it is itself allowed. With 1, 2 and 4 allowed, a value of 3
    // and a default of 1, the value becomes 1; a default of 5 leaves it at 3 and gives 0.
    return GetDefaultScaledValue(&fallback, nullptr) && IsAllowedDouble(fallback) && SetValueFromDouble(fallback);
}

// Enumerations are moved to a listed value, other types into their range. The answer is 1 whether
// or not that worked, so callers cannot learn the outcome from it.
int CParameterEntry::ConformValue()
{
    if (IsEnumeration(m_dataType.get()))
    {
        CoerceToAllowedValues();
        return 1;
    }
    ClampToRange();
    return 1;
}

int CParameterEntry::ApplyDefaultConfiguration(const CStdStr& memberName,
                                               const CParameterDefaultConfiguration& configuration)
{
    int answer = 1;
    // Conditions about other parameters or members are passed over. If none fits, nothing is set
    // and the answer stays 1; if several fit, the last one decides it. A null condition stops the
    // walk with 0.
    for (const auto& condition : configuration.Conditions())
    {
        if (!condition)
        {
            return 0;
        }
        const CParameterReference& reference = condition->GetReference();
        CParameterEntry* target = reference.GetTarget();
        double number = 0.0;
        // IsSameParameter is false for null, so an unresolved target is not dereferenced below.
        // The match goes by index and subindex, so the value is set on the target, which may be
        // another object than this entry.
        if (IsSameParameter(target) && reference.GetVarDeclarationIDRef() == memberName &&
            condition->GetDefaultScaledValue(&number))
        {
            answer = memberName.empty() ? target->SetValueFromDouble(number)
                                        : target->SetMemberFromDouble(memberName, number);
        }
    }
    return answer;
}

// --- defaults ---

const CParameterValue* CParameterEntry::FindActiveDefaultValue() const
{
    // Each support is asked afresh: it holds or not by the other parameters' current values. A
    // support that is named but was never found does not hold.
    for (const auto& value : m_defaultValues)
    {
        CParameterConditionalSupport* support = value->GetConditionalSupport();
        // The first default that holds wins, so one without a support hides all defaults after it
        // in the list.
        if (support != nullptr ? support->Evaluate() != 0 : value->GetConditionalSupportIDRef().empty())
        {
            return value.get();
        }
    }
    return nullptr;
}

int CParameterEntry::GetDefaultValueText(CStdStr* text, CStdStr* unitLabel, int format) const
{
    // The sources in order are the default condition of the list in force, the entry's own
    // defaults, and the first allowed text.
    if (const CParameterAllowedValues* allowedValues = FindAllowedValues(CStdStr()))
    {
        if (const CParameterDefaultCondition* condition = allowedValues->FindDefaultCondition(*this))
        {
            return FormatScaledValue(condition->GetValue(), text, unitLabel, format);
        }
    }
    // Once the entry has defaults of its own the search ends here. If none of them holds, a null
    // value is passed on and the answer is 0.
    if (!m_defaultValues.empty())
    {
        return FormatScaledValue(FindActiveDefaultValue(), text, unitLabel, format);
    }
    std::vector<CStdStr> texts;
    if (text != nullptr && GetAllowedValueTexts(&texts, format) && !texts.empty())
    {
        *text = texts.front();
        // On this path the label is written just when a unit is in force; otherwise the caller's
        // text stays as it was.
        if (const CParameterUnit* unit = UnitInForce(CStdStr()); unit != nullptr && unitLabel != nullptr)
        {
            *unitLabel = unit->GetLabels().GetLabel();
        }
        return 1;
    }
    return 0;
}

// Follows the order of GetDefaultValueText, with the lower end of the range as the last source: no
// defaults, no list and a range of 5 to 50 give 5.
int CParameterEntry::GetDefaultScaledValue(double* number, CStdStr* unitLabel) const
{
    if (number == nullptr)
    {
        return 0;
    }
    if (const CParameterAllowedValues* allowedValues = FindAllowedValues(CStdStr()))
    {
        if (const CParameterDefaultCondition* condition = allowedValues->FindDefaultCondition(*this))
        {
            return GetScaledValue(condition->GetValue(), number, unitLabel);
        }
    }
    if (!m_defaultValues.empty())
    {
        return GetScaledValue(FindActiveDefaultValue(), number, unitLabel);
    }
    std::vector<double> values;
    double maximum = 0.0;
    if (GetAllowedValues(&values))
    {
        // A list that exists but is empty allows nothing, so there is no default and the range is
        // not tried.
        if (values.empty())
        {
            return 0;
        }
        *number = values.front();
    }
    else if (!GetRange(number, &maximum))
    {
        return 0;
    }
    const CParameterUnit* unit = UnitInForce(CStdStr());
    if (unit != nullptr && unitLabel != nullptr)
    {
        *unitLabel = unit->GetLabels().GetLabel();
    }
    return 1;
}

// --- change propagation ---

int CParameterEntry::UpdateDependents()
{
    // The guard must live through the whole call, because a dependent's update may set values that
    // lead back to this entry.
    const CPropagationDepth depth(m_uniqueID);
    if (!depth.IsAllowed())
    {
        return 0;
    }
    int answer = 1;
    // The loop runs over a copy, since updates may add or remove dependents. All that are still
    // registered are visited even after a failure; one failure makes the answer 0.
    const std::vector<CParameterDependencies*> dependents = m_dependents;
    for (CParameterDependencies* dependent : dependents)
    {
        // A dependent may have been dropped by an earlier one's change.
        if (HasDependent(dependent) && !dependent->Update())
        {
            answer = 0;
        }
    }
    const CParameterDataType* type = m_value.GetDataType();
    if (type != nullptr && type->GetTypeCode() == ParameterTypeCode::kStructure)
    {
        // Structure members keep dependents of their own, which a change of the whole value has to
        // reach as well.
        for (const auto& member : static_cast<const CParameterStructDataType*>(type)->GetVariables())
        {
            if (!member->UpdateDependents())
            {
                answer = 0;
            }
        }
    }
    return answer;
}

template <class Call>
int CParameterEntry::TellObservers(Call call)
{
    int answer = 1;
    // Copying the list lets a callback advise or unadvise without breaking the loop. Observers
    // that do not watch this entry are skipped and do not affect the answer.
    const std::vector<IParameterEntryObserver*> observers = m_observers;
    for (IParameterEntryObserver* observer : observers)
    {
        if (observer->Watches(this) && !call(*observer))
        {
            answer = 0;
        }
    }
    return answer;
}

int CParameterEntry::NotifyObservers()
{
    return TellObservers([&](IParameterEntryObserver& observer) { return observer.OnValueChanged(this); });
}

int CParameterEntry::NotifyUnitChanged()
{
    return TellObservers([&](IParameterEntryObserver& observer) { return observer.OnUnitChanged(this); });
}

// Brings the value, or one member if a name is given, back to what is allowed after units or
// limits changed. The value is put right first, so observers told of the unit change read one that
// has already been adjusted.
int CParameterEntry::ConformAfterChange(const CStdStr& memberName)
{
    const CPropagationDepth depth(m_uniqueID);
    if (!depth.IsAllowed())
    {
        return 0;
    }
    if (!memberName.empty())
    {
        const int answer = ConformMember(memberName);
        if (CParameterStructVariable* member = FindStructMember(memberName))
        {
            member->NotifyUnitChanged(this);
        }
        return answer;
    }
    const int answer = ConformValue();
    NotifyUnitChanged();
    return answer;
}

int CParameterEntry::ConvertUnitChange()
{
    CParameterValueConverter(*this, &m_units).Convert();
    TellObservers([&](IParameterEntryObserver& observer) {
        // Each observer gets the value change and the unit change together before the next one is
        // called. The first result is kept in a variable so that a 0 from it does not suppress the
        // second call.
        const int changed = observer.OnValueChanged(this);
        return observer.OnUnitChanged(this) && changed;
    });
    return 1;
}

int CParameterEntry::AddDependent(CParameterDependencies* dependent)
{
    // A dependent is registered once, so it is updated once per change; adding it again still
    // gives 1. The entry does not own it.
    if (dependent != nullptr && !HasDependent(dependent))
    {
        m_dependents.push_back(dependent);
    }
    return dependent != nullptr;
}

bool CParameterEntry::HasDependent(const CParameterDependencies* dependent) const
{
    return std::find(m_dependents.begin(), m_dependents.end(), dependent) != m_dependents.end();
}

int CParameterEntry::RemoveDependent(CParameterDependencies* dependent)
{
    m_dependents.erase(std::remove(m_dependents.begin(), m_dependents.end(), dependent), m_dependents.end());
    return 1;
}

void CParameterEntry::AddReferrer(CParameterReference* reference)
{
    // Duplicates are not filtered, and RemoveReferrer takes out one occurrence, so each add needs
    // its own removal.
    m_referrers.push_back(reference);
}

void CParameterEntry::RemoveReferrer(CParameterReference* reference)
{
    const auto found = std::find(m_referrers.begin(), m_referrers.end(), reference);
    if (found != m_referrers.end())
    {
        m_referrers.erase(found);
    }
}

// Identity goes by index and subindex, not by unique ID, so an entry and its copy in another
// dictionary are the same parameter. Null is no parameter.
bool CParameterEntry::IsSameParameter(const CParameterEntry* other) const
{
    return other != nullptr && (other == this || (other->m_index == m_index && other->m_subIndex == m_subIndex));
}

// --- structure members ---

CParameterStructVariable* CParameterEntry::FindStructMember(const CStdStr& name) const
{
    // The members come from the type the value holds, not from m_dataType; Advise and
    // UpdateDependents use the same source.
    const CParameterDataType* type = m_value.GetDataType();
    if (type == nullptr || type->GetTypeCode() != ParameterTypeCode::kStructure)
    {
        return nullptr;
    }
    return static_cast<const CParameterStructDataType*>(type)->FindVariable(name);
}

int CParameterEntry::GetStructMemberCount() const
{
    const CParameterDataType* type = m_value.GetDataType();
    if (type == nullptr || type->GetTypeCode() != ParameterTypeCode::kStructure)
    {
        return 0;
    }
    return static_cast<int>(static_cast<const CParameterStructDataType*>(type)->GetVariables().size());
}

const CParameterDataType* CParameterEntry::GetStructMemberType(const CStdStr& name) const
{
    return m_value.GetMemberDataType(name);
}

int CParameterEntry::GetMemberDouble(const CStdStr& memberName, double* number) const
{
    // Member numbers are read without a unit's factor or offset, so they must be compared with
    // member limits, which are unscaled too.
    return m_value.GetMemberDouble(memberName, number);
}

int CParameterEntry::GetMemberInt64(const CStdStr& memberName, int64_t* number) const
{
    return m_value.GetMemberInt64(memberName, number);
}

int CParameterEntry::GetMemberUInt64(const CStdStr& memberName, uint64_t* number) const
{
    return m_value.GetMemberUInt64(memberName, number);
}

int CParameterEntry::FormatMemberValue(const CStdStr& memberName, const CParameterValue* value, CStdStr* text,
                                       int format) const
{
    return value != nullptr && value->GetMemberText(memberName, text, format);
}

// Unlike RangeOf, this uses factor 1 and offset 0 and does not round. A list in force without an
// active range falls through to the range of the member's type.
template <class T>
int CParameterEntry::MemberRangeOf(const CStdStr& memberName, T* minimum, T* maximum) const
{
    if (const CParameterAllowedValues* allowedValues = FindAllowedValues(memberName))
    {
        if (const CParameterRange* range = allowedValues->FindActiveRange())
        {
            return range->GetLimits(1.0, 0.0, minimum, maximum);
        }
    }
    const CParameterDataType* type = GetStructMemberType(memberName);
    return IsSimple(type) && TypeRange(*static_cast<const CParameterSimpleDataType*>(type), 1.0, 0.0, minimum, maximum);
}

int CParameterEntry::GetMemberRange(const CStdStr& memberName, double* minimum, double* maximum) const
{
    return MemberRangeOf(memberName, minimum, maximum);
}

int CParameterEntry::GetMemberRangeInt64(const CStdStr& memberName, int64_t* minimum, int64_t* maximum) const
{
    return MemberRangeOf(memberName, minimum, maximum);
}

int CParameterEntry::GetMemberRangeUInt64(const CStdStr& memberName, uint64_t* minimum, uint64_t* maximum) const
{
    return MemberRangeOf(memberName, minimum, maximum);
}

int CParameterEntry::GetMemberAllowedValues(const CStdStr& memberName, std::vector<double>* values) const
{
    return AllowedNumbersOf(memberName, GetStructMemberType(memberName), 1.0, 0.0, values);
}

int CParameterEntry::GetMemberAllowedValuesInt64(const CStdStr& memberName, std::vector<int64_t>* values) const
{
    return AllowedNumbersOf(memberName, GetStructMemberType(memberName), 1.0, 0.0, values);
}

int CParameterEntry::GetMemberAllowedValuesUInt64(const CStdStr& memberName, std::vector<uint64_t>* values) const
{
    return AllowedNumbersOf(memberName, GetStructMemberType(memberName), 1.0, 0.0, values);
}

// The scale is neutral with no decimal places, matching the unscaled numbers of the members.
int CParameterEntry::GetMemberAllowedTexts(const CStdStr& memberName, std::vector<CStdStr>* texts, int format) const
{
    return AllowedTextsOf(memberName, GetStructMemberType(memberName), STextScale{1.0, 0.0, 0, format}, texts);
}

template <class T>
int CParameterEntry::IsMemberAllowedNumber(const CStdStr& memberName, T number) const
{
    const CParameterDataType* type = GetStructMemberType(memberName);
    T minimum = 0;
    T maximum = 0;
    std::vector<T> values;
    // Kept as a lambda so that the values are collected just in the branches that need them.
    auto listed = [&] {
        return AllowedNumbersOf(memberName, type, 1.0, 0.0, &values) &&
               std::find(values.begin(), values.end(), number) != values.end();
    };
    if (IsEnumeration(type))
    {
        return listed();
    }
    if (type == nullptr || IsSimple(type))
    {
        // For a simple member the range decides if there is one, and the list is a fallback. A
        // member of unknown type can pass only through an active range, and a nested structure is
        // refused.
        if (MemberRangeOf(memberName, &minimum, &maximum))
        {
            return minimum <= number && number <= maximum;
        }
        return type != nullptr && listed();
    }
    return 0;
}

int CParameterEntry::IsMemberAllowedDouble(const CStdStr& memberName, double number) const
{
    return IsMemberAllowedNumber(memberName, number);
}

int CParameterEntry::IsMemberAllowedInt64(const CStdStr& memberName, int64_t number) const
{
    return IsMemberAllowedNumber(memberName, number);
}

int CParameterEntry::IsMemberAllowedUInt64(const CStdStr& memberName, uint64_t number) const
{
    return IsMemberAllowedNumber(memberName, number);
}

// The member's counterpart of StoreValue. The snapshot covers the whole structure, so a failed
// store also restores the other members.
template <class Store>
int CParameterEntry::StoreMember(CParameterStructVariable& member, Store store)
{
    const CKeptValue kept(m_value);
    if (!store())
    {
        kept.Restore(m_value);
        return 0;
    }
    // From here just this member's dependents are updated, not those of the entry or of its other
    // members.
    member.UpdateDependents();
    if (!m_value.IsEqual(kept.Get()))
    {
        // A real change is told twice, to the entry's observers and then to the member's.
        NotifyObservers();
        member.NotifyObservers(this);
    }
    return 1;
}

int CParameterEntry::SetMemberFromDouble(const CStdStr& memberName, double number)
{
    CParameterStructVariable* member = FindStructMember(memberName);
    // The limits are checked before storing, which SetValueFromDouble leaves to its callers.
    if (member == nullptr || !IsMemberAllowedDouble(memberName, number))
    {
        return 0;
    }
    return StoreMember(*member, [&] { return m_value.SetMemberDouble(memberName, number); });
}

int CParameterEntry::SetMemberFromText(const CStdStr& memberName, const CStdStr& text, int format)
{
    CParameterStructVariable* member = FindStructMember(memberName);
    const CParameterDataType* type = GetStructMemberType(memberName);
    std::vector<CStdStr> texts;
    // The text must equal one of the allowed texts in the same format. A simple member that is not
    // boolean has such texts only through a list in force, so without one it cannot be set by
    // text.
    if (member == nullptr || !(IsEnumeration(type) || IsSimple(type)) ||
        !GetMemberAllowedTexts(memberName, &texts, format) || std::find(texts.begin(), texts.end(), text) == texts.end())
    {
        return 0;
    }
    return StoreMember(*member, [&] { return m_value.SetMemberText(memberName, text, format); });
}

int CParameterEntry::GetMemberDefault(const CStdStr& memberName, double* number) const
{
    if (number == nullptr)
    {
        return 0;
    }
    if (const CParameterAllowedValues* allowedValues = FindAllowedValues(memberName))
    {
        if (const CParameterDefaultCondition* condition = allowedValues->FindDefaultCondition(*this))
        {
            // The condition's value holds a whole structure, from which this member is read.
            return condition->GetValue() != nullptr && condition->GetValue()->GetMemberDouble(memberName, number);
        }
    }
    std::vector<double> values;
    // Lists and range come before the entry's own defaults here, the reverse of
    // GetDefaultScaledValue. The defaults are reached just when the member has neither list nor
    // range.
    if (GetMemberAllowedValues(memberName, &values))
    {
        if (values.empty())
        {
            return 0;
        }
        *number = values.front();
        return 1;
    }
    double maximum = 0.0;
    if (GetMemberRange(memberName, number, &maximum))
    {
        return 1;
    }
    // An active default value covers the whole structure, and the member's part is taken from it.
    const CParameterValue* value = FindActiveDefaultValue();
    return value != nullptr && value->GetMemberDouble(memberName, number);
}

int CParameterEntry::CoerceMemberToAllowedValues(const CStdStr& memberName)
{
    std::vector<double> values;
    double number = 0.0;
    if (!GetMemberAllowedValues(memberName, &values) || !GetMemberDouble(memberName, &number))
    {
        return 0;
    }
    // The steps match CoerceToAllowedValues: keep a listed number, else apply the default
    // configuration, else store the member's default if it is allowed.
    if (std::find(values.begin(), values.end(), number) != values.end())
    {
        return 1;
    }
    const CParameterAllowedValues* allowedValues = FindAllowedValues(memberName);
    if (allowedValues != nullptr)
    {
        if (const CParameterDefaultConfiguration* configuration = allowedValues->FindDefaultConfiguration(*this))
        {
            return ApplyDefaultConfiguration(memberName, *configuration);
        }
    }
    double fallback = 0.0;
    return GetMemberDefault(memberName, &fallback) && IsMemberAllowedDouble(memberName, fallback) &&
           SetMemberFromDouble(memberName, fallback);
}

// Unlike ConformValue, this reports the outcome, and a member without a range or a readable number
// gives 0. With a range of 0 to 7, a 9 is set to 7 and a 5 stays.
int CParameterEntry::ConformMember(const CStdStr& memberName)
{
    if (IsEnumeration(GetStructMemberType(memberName)))
    {
        return CoerceMemberToAllowedValues(memberName);
    }
    double minimum = 0.0;
    double maximum = 0.0;
    double number = 0.0;
    if (!GetMemberRange(memberName, &minimum, &maximum) || !GetMemberDouble(memberName, &number))
    {
        return 0;
    }
    if (number > maximum)
    {
        return SetMemberFromDouble(memberName, maximum);
    }
    return number < minimum ? SetMemberFromDouble(memberName, minimum) : 1;
}
