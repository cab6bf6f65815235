// CParameterEntry: one parameter of a device description (an object index and subindex) with its
// current value, addressed by its uniqueID. Its units, defaults, ranges, allowed values and
// dependents follow; what is here is what values and references reach through an entry: the
// value, the unit scaling, the structure members and the observers.
#pragma once

#include "parameters/model/ParameterValue.h"

#include <vector>

class CParameterStructVariable;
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
