// CTriggerConfiguration: the conditions and attributes of a trigger or of one of its modes.
#pragma once

#include "core/text/StdStr.h"

#include <memory>
#include <vector>

class CArchive;
class CParameterReference;
class CRecorderChannelReference;
class CTriggerAttribute;
class CTriggerCondition;

class CTriggerConfiguration
{
public:
    CTriggerConfiguration();
    virtual ~CTriggerConfiguration();
    CTriggerConfiguration(const CTriggerConfiguration&) = delete;
    CTriggerConfiguration& operator=(const CTriggerConfiguration&) = delete;

    void Clear();
    // Copies of the attributes, then of the conditions; nothing is bound in the copy.
    CTriggerConfiguration& CopyFrom(const CTriggerConfiguration& other);
    CTriggerAttribute* FindAttribute(const CStdStr& uniqueID) const;
    // The conditions that use the selected channel watch a copy of it; every attribute edits a
    // copy of it (0 when an attribute has no channel reference to set).
    int SetChannelReference(const CRecorderChannelReference& reference);
    // The same with the selected parameter.
    int SetParameterReference(const CParameterReference& reference);
    // The attribute list, then the condition list.
    void Serialize(CArchive& archive);

    std::vector<std::unique_ptr<CTriggerCondition>>& Conditions() { return m_conditions; }
    const std::vector<std::unique_ptr<CTriggerCondition>>& Conditions() const { return m_conditions; }
    std::vector<std::unique_ptr<CTriggerAttribute>>& Attributes() { return m_attributes; }
    const std::vector<std::unique_ptr<CTriggerAttribute>>& Attributes() const { return m_attributes; }

private:
    std::vector<std::unique_ptr<CTriggerCondition>> m_conditions;
    std::vector<std::unique_ptr<CTriggerAttribute>> m_attributes;
};
