// CTriggerGroup: a set of triggers a recording can start from (channel triggers, parameter
// triggers, then free triggers), and which of them are selected.
#pragma once

#include "core/text/StdStr.h"
#include "parameters/model/Labels.h"

#include <memory>
#include <vector>

class CTriggerBase;

class CTriggerGroup
{
public:
    CTriggerGroup();
    virtual ~CTriggerGroup();
    CTriggerGroup(const CTriggerGroup&) = delete;
    CTriggerGroup& operator=(const CTriggerGroup&) = delete;

    void Clear();
    // uniqueID, labels and clones of the triggers; the clones equal to a selected trigger are
    // selected.
    CTriggerGroup* Clone() const;
    // Selects, in the order of the own triggers, those equal to a trigger of the list.
    void RebuildSelection(const std::vector<CTriggerBase*>& triggers);
    CTriggerBase* AddTrigger(std::unique_ptr<CTriggerBase> trigger, bool select);

    const CStdStr& GetUniqueID() const { return m_uniqueID; }
    void SetUniqueID(const CStdStr& uniqueID) { m_uniqueID = uniqueID; }
    CLabels& GetLabels() { return m_labels; }
    const CLabels& GetLabels() const { return m_labels; }
    const std::vector<std::unique_ptr<CTriggerBase>>& GetTriggers() const { return m_triggers; }
    const std::vector<CTriggerBase*>& GetSelectedTriggers() const { return m_selected; }

private:
    CStdStr m_uniqueID;
    CLabels m_labels;
    std::vector<std::unique_ptr<CTriggerBase>> m_triggers;
    std::vector<CTriggerBase*> m_selected;  // into m_triggers
};
