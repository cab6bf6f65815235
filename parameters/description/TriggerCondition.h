// CTriggerCondition: one condition of a trigger configuration: which device parameters receive
// the trigger variable, the trigger mode and the low, high and mask values, and what is written
// there. CTriggerConditionValue is one of those values, a literal DWORD or the value of a
// trigger attribute.
#pragma once

#include "core/text/StdStr.h"
#include "parameters/model/ParameterReference.h"

#include <cstdint>
#include <memory>
#include <vector>

class CArchive;
class CParameterEnumEntry;
class CParameterValue;
class CRecorderChannelReference;
class CTriggerAttribute;

class CTriggerConditionValue
{
public:
    CTriggerConditionValue();
    // Leaves the referring values of its attribute.
    virtual ~CTriggerConditionValue();
    CTriggerConditionValue(const CTriggerConditionValue&) = delete;
    CTriggerConditionValue& operator=(const CTriggerConditionValue&) = delete;

    int EnsureValue();
    void Clear();
    // Texts, target and value; the bound attribute is not copied.
    CTriggerConditionValue* Clone() const;
    void CopyFrom(const CTriggerConditionValue& other);
    // A template's default: the target, and the text as a DWORD; 0 for an empty text.
    int SetDefault(const CParameterReference& target, const CStdStr& text, const CStdStr& encoding);
    // A condition reference's value: the text as a DWORD, else the attribute id; 0 when both
    // are empty. The target stays.
    int SetValue(const CStdStr& text, const CStdStr& encoding, const CStdStr& attributeId);
    // 0 when attribute is null.
    int BindAttribute(CTriggerAttribute* attribute);
    void UnbindAttribute();
    void Serialize(CArchive& archive);

    const CStdStr& GetValueText() const { return m_valueText; }
    CParameterValue* GetValue() const { return m_value.get(); }
    CParameterReference& GetTarget() { return m_target; }
    const CParameterReference& GetTarget() const { return m_target; }
    const CStdStr& GetAttributeId() const { return m_attributeId; }
    CTriggerAttribute* GetAttribute() const { return m_attribute; }

private:
    int ParseText(const CStdStr& text, const CStdStr& encoding);

    CStdStr m_valueText;
    std::unique_ptr<CParameterValue> m_value;
    CParameterReference m_target;
    CStdStr m_attributeId;
    CTriggerAttribute* m_attribute = nullptr;  // not owned
};

class CTriggerCondition
{
public:
    CTriggerCondition();
    virtual ~CTriggerCondition();
    CTriggerCondition(const CTriggerCondition&) = delete;
    CTriggerCondition& operator=(const CTriggerCondition&) = delete;

    // Empties the texts and targets and deletes every optional member (the mode enumeration entry
    // and the three values too), buffer kind 1.
    void Clear();
    CTriggerCondition& CopyFrom(const CTriggerCondition& other);
    // Appends the low, high and mask values that exist, in that order. 1.
    int CollectValues(std::vector<CTriggerConditionValue*>* values);
    void Serialize(CArchive& archive);

    const CStdStr& GetUniqueID() const { return m_uniqueID; }
    void SetUniqueID(const CStdStr& uniqueID) { m_uniqueID = uniqueID; }
    std::unique_ptr<CParameterReference>& WatchedParameter() { return m_watchedParameter; }
    std::unique_ptr<CRecorderChannelReference>& WatchedChannel() { return m_watchedChannel; }
    const CRecorderChannelReference* GetWatchedChannel() const { return m_watchedChannel.get(); }
    int UsesSelectedChannel() const { return m_usesSelectedChannel; }
    void SetUsesSelectedChannel(int uses) { m_usesSelectedChannel = uses != 0 ? 1 : 0; }
    int UsesSelectedParameter() const { return m_usesSelectedParameter; }
    void SetUsesSelectedParameter(int uses) { m_usesSelectedParameter = uses != 0 ? 1 : 0; }
    CParameterReference& GetVariableTarget() { return m_variableTarget; }
    const CStdStr& GetModeEnumId() const { return m_modeEnumId; }
    void SetModeEnumId(const CStdStr& id) { m_modeEnumId = id; }
    std::unique_ptr<CParameterEnumEntry>& ModeEnumEntry() { return m_modeEnumEntry; }
    CParameterReference& GetModeTarget() { return m_modeTarget; }
    std::unique_ptr<CTriggerConditionValue>& Low() { return m_low; }
    std::unique_ptr<CTriggerConditionValue>& High() { return m_high; }
    std::unique_ptr<CTriggerConditionValue>& Mask() { return m_mask; }
    int32_t GetBufferKind() const { return m_bufferKind; }
    void SetBufferKind(int32_t kind) { m_bufferKind = kind; }

private:
    CStdStr m_uniqueID;
    std::unique_ptr<CParameterReference> m_watchedParameter;
    std::unique_ptr<CRecorderChannelReference> m_watchedChannel;
    int32_t m_usesSelectedChannel = 0;
    int32_t m_usesSelectedParameter = 0;
    CParameterReference m_variableTarget;
    CStdStr m_modeEnumId;
    std::unique_ptr<CParameterEnumEntry> m_modeEnumEntry;
    CParameterReference m_modeTarget;
    std::unique_ptr<CTriggerConditionValue> m_low;
    std::unique_ptr<CTriggerConditionValue> m_high;
    std::unique_ptr<CTriggerConditionValue> m_mask;
    int32_t m_bufferKind = 1;
};
