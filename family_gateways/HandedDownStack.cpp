#include "family_gateways/HandedDownStack.h"

#include "core/command/CommandRoot.h"

#include <memory>

bool CHandedDownStack::Update(const CLayerParameterStack& source)
{
    size_t first = 0;
    if (!source.IsEmpty() && source.GetSet(0) != nullptr && source.GetSet(0)->GetLayer() == Layer::Application)
    {
        first = 1;
    }
    if (m_valid && Matches(source, first))
    {
        return false;
    }
    m_stack.AssignStack(CLayerParameterStack());
    m_stack.SetLockOwner(source.GetLockOwner());
    for (size_t position = first; position < source.GetSetCount(); ++position)
    {
        auto copy = std::make_unique<CLayerParameterSet>();
        if (const CLayerParameterSet* set = source.GetSet(position))
        {
            copy->AssignLayerSet(*set);
        }
        m_stack.AddLayerParameterSet(std::move(copy));
    }
    m_valid = true;
    return true;
}

bool CHandedDownStack::Matches(const CLayerParameterStack& source, size_t first) const
{
    if (source.GetLockOwner() != m_stack.GetLockOwner() || source.GetSetCount() - first != m_stack.GetSetCount())
    {
        return false;
    }
    for (size_t position = first; position < source.GetSetCount(); ++position)
    {
        const CLayerParameterSet* set = source.GetSet(position);
        if (set == nullptr || !set->IsEqualLayerSet(*m_stack.GetSet(position - first)))
        {
            return false;
        }
    }
    return true;
}
