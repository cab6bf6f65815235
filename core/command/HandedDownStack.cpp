#include "core/command/HandedDownStack.h"

#include "core/command/CommandRoot.h"

#include <memory>

bool CHandedDownStack::Update(const CLayerParameterStack& source)
{
    if (m_valid && Matches(source, FirstHandedDown(source, m_upperLayer)))
    {
        return false;
    }
    m_stack.AssignStack(CLayerParameterStack());
    Copy(source, m_upperLayer, m_stack);
    m_valid = true;
    return true;
}

void CHandedDownStack::GiveTo(std::initializer_list<CCommandRoot*> targets) const
{
    for (CCommandRoot* target : targets)
    {
        if (target != nullptr && target->GetLayerParameterStack() != nullptr)
        {
            target->SetLayerParameterStack(m_stack);
        }
    }
}

int CHandedDownStack::HandDown(CCommandRoot* command, std::initializer_list<CCommandRoot*> targets)
{
    return HandDownWith(command, [&](const CLayerParameterStack&) { GiveTo(targets); });
}

void CHandedDownStack::Copy(const CLayerParameterStack& source, int upperLayer, CLayerParameterStack& copy)
{
    copy.SetLockOwner(source.GetLockOwner());
    for (size_t position = FirstHandedDown(source, upperLayer); position < source.GetSetCount(); ++position)
    {
        auto set = std::make_unique<CLayerParameterSet>();
        if (const CLayerParameterSet* original = source.GetSet(position))
        {
            set->AssignLayerSet(*original);
        }
        copy.AddLayerParameterSet(std::move(set));
    }
}

const CLayerParameterStack* CHandedDownStack::SourceOf(const CCommandRoot* command)
{
    return command != nullptr ? command->GetLayerParameterStack() : nullptr;
}

size_t CHandedDownStack::FirstHandedDown(const CLayerParameterStack& source, int upperLayer)
{
    return !source.IsEmpty() && source.GetSet(0) != nullptr && source.GetSet(0)->GetLayer() == upperLayer ? 1 : 0;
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
        if (set == nullptr || !IsSameCopy(*set, *m_stack.GetSet(position - first)))
        {
            return false;
        }
    }
    return true;
}

bool CHandedDownStack::IsSameCopy(const CLayerParameterSet& set, const CLayerParameterSet& copy)
{
    if (set.GetLayer() != copy.GetLayer() || set.GetEntryCount() != copy.GetEntryCount())
    {
        return false;
    }
    for (size_t position = 0; position < set.GetEntryCount(); ++position)
    {
        const CParameterSetEntry& entry = *set.GetEntry(position);
        const CParameterSetEntry& copied = *copy.GetEntry(position);
        if (entry.GetName() != copied.GetName() || entry.GetType() != copied.GetType() ||
            entry.GetValue() != copied.GetValue() || entry.GetDefaultValue() != copied.GetDefaultValue())
        {
            return false;
        }
    }
    return true;
}
