// CParameterEntry: one parameter of a device description (an object index and subindex) with its
// current value, addressed by its uniqueID. Defined so far: what values and references reach
// through an entry (the value, the unit scaling, the structure members and the observers); the
// operations over units, ranges, allowed values and defaults are declared with it.
#pragma once

#include "parameters/model/ParameterValue.h"

#include <vector>

class CParameterAllowedValues;
class CParameterDefaultConfiguration;
class CParameterStructVariable;
class CParameterUnit;
class IParameterEntryObserver;

class CParameterEntry
{
public:
    CParameterEntry();
    virtual ~CParameterEntry();
    CParameterEntry(const CParameterEntry&) = delete;
    CParameterEntry& operator=(const CParameterEntry&) = delete;

    // The bytes of the value, following value references from entry to entry; false for an
    // unresolved or over-long chain and for a value without bytes.
    int GetValueData(const uint8_t** bytes, uint32_t* count) const;
    // The factor, offset and label of the unit in force for the member (the empty name: the whole
    // value). The entry holds no units yet: factor 1, offset 0 and no label.
    int GetUnitScaling(const CStdStr& memberName, double* factor, double* offset, CStdStr* label) const;
    CParameterStructVariable* FindStructMember(const CStdStr& name) const;
    // Tells every observer that watches this entry that its value changed; false when one failed.
    int NotifyObservers();
    // Registers the observer once and tells it; Unadvise drops it and tells it.
    int Advise(IParameterEntryObserver* observer);
    int Unadvise(IParameterEntryObserver* observer);
    // The same object, or the same index and subindex.
    bool IsSameParameter(const CParameterEntry* other) const;

    // Values, units, ranges and defaults in the entry's unit.
    int CopyValueData(uint8_t* buffer, uint32_t count) const;
    int SetValueData(const uint8_t* bytes, uint32_t count);
    int SetValue(const CParameterValue& value);
    int RefreshUnits(const CStdStr& memberName);
    CParameterUnit* FindUnit(const CStdStr& memberName) const;
    CParameterUnit* FindActiveUnit() const;
    int GetScaledValue(const CParameterValue* value, double* number, CStdStr* unitLabel) const;
    int SetValueFromDouble(double number);
    int SetValueFromScaled(int64_t number);
    int FormatScaledValue(const CParameterValue* value, CStdStr* text, CStdStr* unitLabel, int format) const;
    CParameterAllowedValues* FindAllowedValues(const CStdStr& memberName) const;
    int GetRange(double* minimum, double* maximum) const;
    int GetRangeInt64(int64_t* minimum, int64_t* maximum) const;
    int GetAllowedValues(std::vector<double>* values) const;
    int GetAllowedValuesInt64(std::vector<int64_t>* values) const;
    int GetAllowedValueTexts(std::vector<CStdStr>* texts, int format) const;
    int IsAllowedDouble(double number) const;
    int IsAllowedInt64(int64_t number) const;
    int ClampToRange();
    int CoerceToAllowedValues();
    int ConformValue();
    int ConformMember(const CStdStr& memberName);
    int ApplyDefaultConfiguration(const CStdStr& memberName, const CParameterDefaultConfiguration& configuration);
    const CParameterValue* FindActiveDefaultValue() const;
    int GetDefaultValueText(CStdStr* text, CStdStr* unitLabel, int format) const;
    int GetDefaultScaledValue(double* number, CStdStr* unitLabel) const;
    int UpdateDependents();
    int UnadviseAll();
    int GetMemberDouble(const CStdStr& memberName, double* number) const;
    int GetMemberInt64(const CStdStr& memberName, int64_t* number) const;
    int GetMemberUInt64(const CStdStr& memberName, uint64_t* number) const;
    int FormatMemberValue(const CStdStr& memberName, CStdStr* text, int format) const;
    int SetMemberFromText(const CStdStr& memberName, const CStdStr& text, int format);
    int SetMemberFromDouble(const CStdStr& memberName, double number);
    int IsMemberAllowedDouble(const CStdStr& memberName, double number) const;
    int GetStructMemberCount() const;

    CParameterValue& GetValue() { return m_value; }
    const CParameterValue& GetValue() const { return m_value; }
    const CStdStr& GetUniqueID() const { return m_uniqueID; }
    void SetUniqueID(const CStdStr& uniqueID) { m_uniqueID = uniqueID; }
    uint16_t GetIndex() const { return m_index; }
    uint8_t GetSubIndex() const { return m_subIndex; }
    void SetObjectAddress(uint16_t index, uint8_t subIndex);

private:
    CStdStr m_uniqueID;
    uint16_t m_index = 0;
    uint8_t m_subIndex = 0;
    CParameterValue m_value;
    std::vector<IParameterEntryObserver*> m_observers;  // not owned
};
