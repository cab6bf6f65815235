// CRecorderTemplates: what a recorder's triggers and channels are built from (its
// recorderTemplateList): channel selections, parameter selections, trigger attributes and
// trigger conditions. CRecorderChannelSelection names a set of channels.
#pragma once

#include "core/text/StdStr.h"

#include <memory>
#include <vector>

class CParameterSelection;
class CRecorderChannelReference;
class CTriggerAttribute;
class CTriggerCondition;

class CRecorderChannelSelection
{
public:
    CRecorderChannelSelection();
    virtual ~CRecorderChannelSelection();
    CRecorderChannelSelection(const CRecorderChannelSelection&) = delete;
    CRecorderChannelSelection& operator=(const CRecorderChannelSelection&) = delete;

    // The uniqueID and the reference texts (unbound).
    void CopyFrom(const CRecorderChannelSelection& other);

    const CStdStr& GetUniqueID() const { return m_uniqueID; }
    void SetUniqueID(const CStdStr& uniqueID) { m_uniqueID = uniqueID; }
    std::vector<std::unique_ptr<CRecorderChannelReference>>& References() { return m_references; }
    const std::vector<std::unique_ptr<CRecorderChannelReference>>& References() const { return m_references; }

private:
    CStdStr m_uniqueID;
    std::vector<std::unique_ptr<CRecorderChannelReference>> m_references;
};

class CRecorderTemplates
{
public:
    CRecorderTemplates();
    virtual ~CRecorderTemplates();
    CRecorderTemplates(const CRecorderTemplates&) = delete;
    CRecorderTemplates& operator=(const CRecorderTemplates&) = delete;

    void Clear();
    CRecorderTemplates& CopyFrom(const CRecorderTemplates& other);
    // The first parameter selection with that uniqueID (exact); null for an empty text.
    CParameterSelection* FindParameterSelection(const CStdStr& uniqueID) const;

    std::vector<std::unique_ptr<CRecorderChannelSelection>>& ChannelSelections() { return m_channelSelections; }
    std::vector<std::unique_ptr<CParameterSelection>>& ParameterSelections() { return m_parameterSelections; }
    std::vector<std::unique_ptr<CTriggerAttribute>>& TriggerAttributes() { return m_triggerAttributes; }
    std::vector<std::unique_ptr<CTriggerCondition>>& TriggerConditions() { return m_triggerConditions; }

private:
    std::vector<std::unique_ptr<CRecorderChannelSelection>> m_channelSelections;
    std::vector<std::unique_ptr<CParameterSelection>> m_parameterSelections;
    std::vector<std::unique_ptr<CTriggerAttribute>> m_triggerAttributes;
    std::vector<std::unique_ptr<CTriggerCondition>> m_triggerConditions;
};
