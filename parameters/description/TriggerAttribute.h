// CTriggerAttribute: an editable value of a trigger configuration. It carries a copy of the entry
// it edits (a parameter, or the entry a recorder channel records), so that its value has that
// entry's data type, units and allowed values; condition values may take their value from it.
#pragma once

#include "core/text/StdStr.h"
#include "parameters/model/Labels.h"

#include <cstdint>
#include <memory>
#include <vector>

class CArchive;
class CParameterEntry;
class CParameterReference;
class CRecorderChannelReference;
class CTriggerConditionValue;

class CTriggerAttribute
{
public:
    CTriggerAttribute();
    // Unbinds the condition values that refer to it.
    virtual ~CTriggerAttribute();
    CTriggerAttribute(const CTriggerAttribute&) = delete;
    CTriggerAttribute& operator=(const CTriggerAttribute&) = delete;

    // Empties uniqueID and type and deletes both references and the entry copy; labels and
    // referring values stay.
    void Clear();
    // uniqueID, labels, type and the references (unbound), so the copy has no entry copy.
    CTriggerAttribute& CopyFrom(const CTriggerAttribute& other);
    // A fresh entry copy of the edited entry; 1 when there is one.
    int ResolveEntry();
    // ResolveEntry, keeping the value the entry copy had (0 for a first copy).
    int Refresh();
    void Serialize(CArchive& archive);

    const CStdStr& GetUniqueID() const { return m_uniqueID; }
    void SetUniqueID(const CStdStr& uniqueID) { m_uniqueID = uniqueID; }
    CLabels& GetLabels() { return m_labels; }
    const CLabels& GetLabels() const { return m_labels; }
    int32_t GetType() const { return m_type; }
    void SetType(int32_t type) { m_type = type; }
    CParameterReference* GetParameterReference() const { return m_parameterReference.get(); }
    CRecorderChannelReference* GetChannelReference() const { return m_channelReference.get(); }
    CParameterEntry* GetEntry() const { return m_entry.get(); }
    const std::vector<CTriggerConditionValue*>& GetReferringValues() const { return m_referringValues; }

    // Kept by CTriggerConditionValue::BindAttribute and the value's unbinding.
    void AddReferringValue(CTriggerConditionValue* value) { m_referringValues.push_back(value); }
    void RemoveReferringValue(const CTriggerConditionValue* value);

private:
    CStdStr m_uniqueID;
    CLabels m_labels;
    int32_t m_type = 0;
    std::unique_ptr<CParameterReference> m_parameterReference;
    std::unique_ptr<CRecorderChannelReference> m_channelReference;
    std::unique_ptr<CParameterEntry> m_entry;
    std::vector<CTriggerConditionValue*> m_referringValues;  // not owned
};
