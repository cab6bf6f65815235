/*
 * Copies, compares and searches a list of per-layer sets. Copying is deep: Assign rebuilds the
 * list set by set, and AssignStack adds the lock owner to that. Both GetParameter overloads go
 * through FindLayerSet, so a later set for a layer already in the list stays stored but is not
 * consulted by them.
 */
#include "core/command/LayerParameterStack.h"

void CParameterStack::Assign(const CParameterStack& source)
{
    if (&source == this)
    {
        return;
    }
    m_sets.clear();
    for (const auto& set : source.m_sets)
    {
        auto copy = std::make_unique<CLayerParameterSet>();
        copy->AssignLayerSet(*set);
        m_sets.push_back(std::move(copy));
    }
}

void CLayerParameterStack::AssignStack(const CLayerParameterStack& source)
{
    if (&source == this)
    {
        return;
    }
    // Most commands travel without layer settings: two empty stacks need no copy.
    if (!m_sets.empty() || !source.m_sets.empty())
    {
        // This also runs when just the source is empty, because Assign then has to clear the sets
        // left here.
        Assign(source);
    }
    m_lockOwner = source.m_lockOwner;
}

bool CLayerParameterStack::IsEqual(const CLayerParameterStack& other) const
{
    if (m_sets.size() != other.m_sets.size())
    {
        return false;
    }
    for (size_t i = 0; i < m_sets.size(); ++i)
    {
        // Sets are matched by position, so order counts; the lock owner takes no part in the
        // comparison.
        if (!m_sets[i]->IsEqualLayerSet(*other.m_sets[i]))
        {
            return false;
        }
    }
    return true;
}

void CLayerParameterStack::AddLayerParameterSet(std::unique_ptr<CLayerParameterSet> set)
{
    if (set)
    {
        m_sets.push_back(std::move(set));
    }
}

bool CLayerParameterStack::GetParameter(int layer, const CStdStr& name, void* buffer, uint32_t size) const
{
    const CLayerParameterSet* set = FindLayerSet(layer);
    return set != nullptr && set->GetValue(name, buffer, size);
}

bool CLayerParameterStack::GetParameter(int layer, const CSettingLookup& setting, void* buffer, uint32_t size) const
{
    const CLayerParameterSet* set = FindLayerSet(layer);
    return set != nullptr && setting.GetValue(*set, buffer, size);
}

// The stack keeps ownership; the pointer dies with the set, for example at the next Assign.
const CLayerParameterSet* CLayerParameterStack::FindLayerSet(int layer) const
{
    for (const auto& set : m_sets)
    {
        if (set->GetLayer() == layer)
        {
            return set.get();
        }
    }
    return nullptr;
}
