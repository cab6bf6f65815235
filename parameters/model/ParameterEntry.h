// CParameterEntry: one parameter of a device description (an object index and subindex) with its
// data type, access, flags, current and default values, units and allowed values. A change of
// its value reaches the attributes of other parameters that depend on it (their conditions,
// ranges and units) and the observers advised of it; how far one change reaches is bounded
// (CPropagationDepth).
#pragma once

#include "parameters/model/ParameterAccess.h"
#include "parameters/model/ParameterEntryBase.h"
#include "parameters/model/ParameterFieldbus.h"
#include "parameters/model/ParameterValue.h"

#include <memory>
#include <vector>

class CParameterAllowedValues;
class CParameterConditionalSupport;
class CParameterDataType;
class CParameterDefaultConfiguration;
class CParameterDependencies;
class CParameterFlags;
class CParameterReference;
class CParameterSpinnerMode;
class CParameterStructVariable;
class CParameterUnit;
class IParameterEntryObserver;
namespace AllowedValueLists
{
struct STextScale;
}

// The attributes of a description's parameter element, in the order SetAttributes applies them.
struct SParameterEntryAttributes
{
    CStdStr uniqueID;
    CStdStr persistent;
    CStdStr debugOnly;
    uint32_t index = 0;
    uint32_t subIndex = 0;
    CLabels labels;
    const CParameterDataType* dataType = nullptr;
    CStdStr dataTypeIDRef;
    int32_t access = 0;
    CStdStr flagsIDRef;
    int32_t objFlags = -1;
    const CParameterConditionalSupport* conditionalSupport = nullptr;
    CStdStr conditionalSupportIDRef;
    CStdStr displayFormat;
};

class CParameterEntry : public CParameterEntryBase
{
public:
    CParameterEntry();
    ~CParameterEntry() override;

    // --- the entry interface ---
    void Serialize(CArchive& archive) override;
    CParameterEntryBase* Clone() const override;
    int Reset() override;
    int ClearValue() override;
    int ClampToRange() override;
    void SetClassName() override;
    uint32_t GetDataSize(int unit) const override;
    // Registered once; structure members learn of it too.
    int Advise(IParameterEntryObserver* observer) override;
    int Unadvise(IParameterEntryObserver* observer) override;
    int UnadviseAll() override;
    CParameterEntryBase* FindByUniqueId(const CStdStr& uniqueID) override;
    CParameterEntryBase* FindByIndex(uint16_t index, uint8_t subIndex) override;
    int GetEntryCount() const override;
    int IsVisible() const override;
    int IsReserved() const override;
    int SetFieldbus(const CStdStr& fieldbus) override;
    int SetControllerType(const CStdStr& controllerType) override;

    // --- attributes ---
    // The texts and labels move over.
    int SetAttributes(SParameterEntryAttributes attributes);
    int SetDataType(const CParameterDataType* dataType);
    int SetFlags(CParameterFlags& flags);
    int AddUnit(const CParameterUnit& unit);
    int AddAllowedValues(const CParameterAllowedValues& allowedValues);
    int AddAllowedValues(std::unique_ptr<CParameterAllowedValues> allowedValues);
    int AddDefaultValue(const CParameterValue& value);
    int AddDefaultValue(std::unique_ptr<CParameterValue> value);
    // Deep: no observers, dependents or referring references come along.
    CParameterEntry& CopyFrom(const CParameterEntry& other);

    // --- values ---
    // The bytes of the value, following value references from entry to entry; false for an
    // unresolved or over-long chain and for a value without bytes.
    int GetValueData(const uint8_t** bytes, uint32_t* count) const;
    // Copies the bytes out when the access allows reading and the count is the value's.
    int CopyValueData(uint8_t* buffer, uint32_t count) const;
    int SetValueData(const uint8_t* bytes, uint32_t count);
    // Takes the other value's bytes (or its text converted); a failure leaves the value as it was.
    int SetValue(const CParameterValue& value);
    // SetValue, then the allowed-values check; a refused value is put back.
    int AssignValue(const CParameterValue& value);

    // --- units ---
    // Refreshes every unit of the member name (the empty name: the whole value); 1 when one has it.
    int RefreshUnits(const CStdStr& memberName);
    // Refreshes, then the first unit in force for the name.
    CParameterUnit* FindUnit(const CStdStr& memberName);
    CParameterUnit* FindActiveUnit();
    // The factor, offset and label of the unit in force as its last refresh left it; factor 1,
    // offset 0 and no label without one.
    int GetUnitScaling(const CStdStr& memberName, double* factor, double* offset, CStdStr* label) const;
    int GetScaledValue(const CParameterValue* value, double* number, CStdStr* unitLabel) const;
    int SetValueFromDouble(double number);
    int SetValueFromScaled(int64_t number);
    int FormatScaledValue(const CParameterValue* value, CStdStr* text, CStdStr* unitLabel, int format) const;

    // --- ranges and allowed values ---
    // Evaluates the sets' supports, then the first set of the member name in force.
    CParameterAllowedValues* FindAllowedValues(const CStdStr& memberName) const;
    int GetRange(double* minimum, double* maximum) const;
    int GetRangeInt64(int64_t* minimum, int64_t* maximum) const;
    int GetRangeUInt64(uint64_t* minimum, uint64_t* maximum) const;
    int GetAllowedValues(std::vector<double>* values) const;
    int GetAllowedValuesInt64(std::vector<int64_t>* values) const;
    int GetAllowedValuesUInt64(std::vector<uint64_t>* values) const;
    int GetAllowedValueTexts(std::vector<CStdStr>* texts, int format) const;
    int IsAllowedDouble(double number) const;
    int IsAllowedInt64(int64_t number) const;
    int IsAllowedUInt64(uint64_t number) const;
    int CoerceToAllowedValues();
    int ConformValue();
    int ApplyDefaultConfiguration(const CStdStr& memberName, const CParameterDefaultConfiguration& configuration);

    // --- defaults ---
    // The first default value whose conditional support is absent or holds; null when none is.
    const CParameterValue* FindActiveDefaultValue() const;
    int GetDefaultValueText(CStdStr* text, CStdStr* unitLabel, int format) const;
    int GetDefaultScaledValue(double* number, CStdStr* unitLabel) const;

    // --- change propagation ---
    int UpdateDependents();
    // Tells every observer that watches this entry that its value changed; false when one failed.
    int NotifyObservers();
    int NotifyUnitChanged();
    // Called by an allowed-values set whose conditions changed: the value (or the member) is
    // brought back inside what is allowed and the observers are told.
    int ConformAfterChange(const CStdStr& memberName);
    // Called by a whole-value unit whose applicability flipped: converts and tells the observers.
    int ConvertUnitChange();
    int AddDependent(CParameterDependencies* dependent);
    bool HasDependent(const CParameterDependencies* dependent) const;
    int RemoveDependent(CParameterDependencies* dependent);
    void AddReferrer(CParameterReference* reference);
    void RemoveReferrer(CParameterReference* reference);
    // The same object, or the same index and subindex.
    bool IsSameParameter(const CParameterEntry* other) const;

    // --- structure members (no unit: factor 1, offset 0) ---
    CParameterStructVariable* FindStructMember(const CStdStr& name) const;
    int GetStructMemberCount() const;
    const CParameterDataType* GetStructMemberType(const CStdStr& name) const;
    int GetMemberDouble(const CStdStr& memberName, double* number) const;
    int GetMemberInt64(const CStdStr& memberName, int64_t* number) const;
    int GetMemberUInt64(const CStdStr& memberName, uint64_t* number) const;
    // The member of the given value as text; false for a null value.
    int FormatMemberValue(const CStdStr& memberName, const CParameterValue* value, CStdStr* text, int format) const;
    int GetMemberRange(const CStdStr& memberName, double* minimum, double* maximum) const;
    int GetMemberRangeInt64(const CStdStr& memberName, int64_t* minimum, int64_t* maximum) const;
    int GetMemberRangeUInt64(const CStdStr& memberName, uint64_t* minimum, uint64_t* maximum) const;
    int GetMemberAllowedValues(const CStdStr& memberName, std::vector<double>* values) const;
    int GetMemberAllowedValuesInt64(const CStdStr& memberName, std::vector<int64_t>* values) const;
    int GetMemberAllowedValuesUInt64(const CStdStr& memberName, std::vector<uint64_t>* values) const;
    // The allowed-values set's texts for the member, else an enumeration's or a BOOLEAN's texts.
    int GetMemberAllowedTexts(const CStdStr& memberName, std::vector<CStdStr>* texts, int format) const;
    int IsMemberAllowedDouble(const CStdStr& memberName, double number) const;
    int IsMemberAllowedInt64(const CStdStr& memberName, int64_t number) const;
    int IsMemberAllowedUInt64(const CStdStr& memberName, uint64_t number) const;
    int SetMemberFromDouble(const CStdStr& memberName, double number);
    // Only a text among the member's allowed texts is stored (an enumeration or simple member).
    int SetMemberFromText(const CStdStr& memberName, const CStdStr& text, int format);
    int GetMemberDefault(const CStdStr& memberName, double* number) const;
    int ConformMember(const CStdStr& memberName);

    // --- fields ---
    CParameterValue& GetValue() { return m_value; }
    const CParameterValue& GetValue() const { return m_value; }
    uint8_t GetSubIndex() const { return m_subIndex; }
    void SetObjectAddress(uint16_t index, uint8_t subIndex);
    const CParameterDataType* GetDataType() const { return m_dataType.get(); }
    int32_t GetAccess() const { return m_access.GetKind(); }
    const CStdStr& GetFlagsIDRef() const { return m_flagsIDRef; }
    int32_t GetPersistent() const { return m_persistent; }
    int32_t GetDebugOnly() const { return m_debugOnly; }
    int32_t GetPdoMapping() const { return m_pdoMapping; }
    int32_t GetObjFlags() const { return m_objFlags; }
    int32_t GetSetFlag() const { return m_setFlag; }
    int32_t GetCtoParameter() const { return m_ctoParameter; }
    const std::vector<CParameterFieldbus>& GetFieldbusRestrictions() const { return m_fieldbusRestrictions; }
    const std::vector<CParameterControllerType>& GetControllerRestrictions() const { return m_controllerRestrictions; }
    std::vector<std::unique_ptr<CParameterUnit>>& Units() { return m_units; }
    std::vector<std::unique_ptr<CParameterAllowedValues>>& AllowedValues() { return m_allowedValues; }
    std::vector<std::unique_ptr<CParameterValue>>& DefaultValues() { return m_defaultValues; }
    std::vector<CStdStr>& UserLevels() { return m_userLevels; }
    const CParameterSpinnerMode* GetSpinnerMode() const { return m_spinnerMode.get(); }
    void SetSpinnerMode(const CParameterSpinnerMode* spinnerMode);
    CParameterConditionalSupport* GetConditionalSupport() const { return m_conditionalSupport.get(); }
    const std::vector<CParameterDependencies*>& GetDependents() const { return m_dependents; }
    void AddFieldbusRestriction(const CParameterFieldbus& restriction) { m_fieldbusRestrictions.push_back(restriction); }
    // The reference texts a description reader leaves for the link pass.
    const CStdStr& GetDataTypeIDRef() const { return m_dataTypeIDRef; }
    const CStdStr& GetConditionalSupportIDRef() const { return m_conditionalSupportIDRef; }
    std::vector<CStdStr>& AllowedValuesIDRefs() { return m_allowedValuesIDRefs; }
    std::vector<CStdStr>& UnitIDRefs() { return m_unitIDRefs; }
    std::vector<CStdStr>& UnitPhysicalQuantityIDRefs() { return m_unitPhysicalQuantityIDRefs; }
    // A copy of the support (none for null) replaces the entry's own.
    void SetConditionalSupport(const CParameterConditionalSupport* support);

private:
    // The allowed numbers (texts) of the set in force for the member name, else of the type.
    template <class T>
    int AllowedNumbersOf(const CStdStr& memberName, const CParameterDataType* type, double factor, double offset,
                         std::vector<T>* values) const;
    int AllowedTextsOf(const CStdStr& memberName, const CParameterDataType* type,
                       const AllowedValueLists::STextScale& scale, std::vector<CStdStr>* texts) const;
    template <class T>
    int CollectAllowedNumbers(std::vector<T>* values) const;
    template <class T>
    int RangeOf(T* minimum, T* maximum) const;
    template <class T>
    int IsAllowedNumber(T number) const;
    template <class T>
    int MemberRangeOf(const CStdStr& memberName, T* minimum, T* maximum) const;
    template <class T>
    int IsMemberAllowedNumber(const CStdStr& memberName, T number) const;
    // A member store: a failed one puts the kept value back; then the member's dependents and,
    // when the value changed, the observers.
    template <class Store>
    int StoreMember(CParameterStructVariable& member, Store store);
    // The first unit in force for the name as the last refresh left it; null when none.
    CParameterUnit* UnitInForce(const CStdStr& memberName) const;
    int CoerceMemberToAllowedValues(const CStdStr& memberName);
    // Stores through the value, then updates dependents and tells observers when it changed;
    // a failed store puts the kept value back.
    template <class Store>
    int StoreValue(Store store);
    void DetachAll();
    // The call on every observer that watches this entry; false when one answered false.
    template <class Call>
    int TellObservers(Call call);

    int32_t m_persistent = 0;
    int32_t m_setFlag = 0;
    int32_t m_debugOnly = 0;
    int32_t m_ctoParameter = 0;
    uint8_t m_subIndex = 0;
    // Never changed through the entry: a simple type is shared (ShareDataTypeLike).
    std::shared_ptr<CParameterDataType> m_dataType;
    CStdStr m_dataTypeIDRef;
    CParameterAccess m_access;
    CStdStr m_flagsIDRef;
    int32_t m_pdoMapping = 0;
    int32_t m_objFlags = -1;
    CParameterValue m_value;
    std::vector<std::unique_ptr<CParameterUnit>> m_units;
    std::vector<CStdStr> m_unitIDRefs;
    std::vector<CStdStr> m_unitPhysicalQuantityIDRefs;
    std::vector<std::unique_ptr<CParameterAllowedValues>> m_allowedValues;
    std::vector<CStdStr> m_allowedValuesIDRefs;
    std::vector<std::unique_ptr<CParameterValue>> m_defaultValues;
    std::vector<CStdStr> m_userLevels;
    std::unique_ptr<CParameterSpinnerMode> m_spinnerMode;
    std::unique_ptr<CParameterConditionalSupport> m_conditionalSupport;
    CStdStr m_conditionalSupportIDRef;
    std::vector<CParameterDependencies*> m_dependents;        // not owned
    std::vector<IParameterEntryObserver*> m_observers;        // not owned
    std::vector<CParameterReference*> m_referrers;            // not owned: references whose target this is
    CStdStr m_fieldbus;
    std::vector<CParameterFieldbus> m_fieldbusRestrictions;
    CStdStr m_controllerType;
    std::vector<CParameterControllerType> m_controllerRestrictions;
};
