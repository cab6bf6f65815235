/*
 * Owns triggers and keeps the selected ones as plain pointers into that list. Cloning copies the
 * triggers and then finds the selection again by equality, since the source's pointers mean
 * nothing to the clone. Emptying the group drops both lists.
 */
#include "parameters/description/TriggerGroup.h"

#include "parameters/description/Trigger.h"

#include <algorithm>

CTriggerGroup::CTriggerGroup() = default;

CTriggerGroup::~CTriggerGroup()
{
    Clear();
}

void CTriggerGroup::Clear()
{
    m_uniqueID.clear();
    m_labels.RemoveAll();
    // Emptied before the triggers it points to are destroyed.
    m_selected.clear();
    m_triggers.clear();
}

CTriggerGroup* CTriggerGroup::Clone() const
{
    auto clone = std::make_unique<CTriggerGroup>();
    clone->m_uniqueID = m_uniqueID;
    clone->m_labels.CopyFrom(m_labels);
    for (const auto& trigger : m_triggers)
    {
        clone->m_triggers.emplace_back(trigger->Clone());
    }
    clone->RebuildSelection(m_selected);
    return clone.release();
}

void CTriggerGroup::RebuildSelection(const std::vector<CTriggerBase*>& triggers)
{
    m_selected.clear();
    for (const auto& own : m_triggers)
    {
        // One listed trigger selects every own trigger equal to it; null entries are skipped.
        if (std::any_of(triggers.begin(), triggers.end(),
                        [&](const CTriggerBase* other) { return other != nullptr && own->IsEqual(*other); }))
        {
            m_selected.push_back(own.get());
        }
    }
}

CTriggerBase* CTriggerGroup::AddTrigger(std::unique_ptr<CTriggerBase> trigger, bool select)
{
    m_triggers.push_back(std::move(trigger));
    if (select)
    {
        m_selected.push_back(m_triggers.back().get());
    }
    return m_triggers.back().get();
}
