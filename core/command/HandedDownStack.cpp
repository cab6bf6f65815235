/*
 * Makes the copy of the layer settings and distributes it to the prepared commands. HandDown
 * compares first and calls GiveTo only after a renewal.
 */
#include "core/command/HandedDownStack.h"

#include "core/command/CommandRoot.h"

#include <memory>

void CHandedDownStack::Renew(const CLayerParameterStack& source)
{
    // Copy only appends, so without this reset the sets of the previous call would stay in front
    // of the new ones.
    m_stack.AssignStack(CLayerParameterStack());
    Copy(source, m_upperLayer, m_stack);
    m_valid = true;
}

void CHandedDownStack::GiveTo(std::initializer_list<CCommandRoot*> targets) const
{
    for (CCommandRoot* target : targets)
    {
        GiveToOne(target);
    }
}

void CHandedDownStack::GiveToOne(CCommandRoot* target) const
{
    if (target != nullptr && target->GetLayerParameterStack() != nullptr)
    {
        target->SetLayerParameterStack(m_stack);
    }
}

int CHandedDownStack::HandDown(CCommandRoot* command, std::initializer_list<CCommandRoot*> targets)
{
    return HandDownWith(command, [&](const CLayerParameterStack&) { GiveTo(targets); });
}

void CHandedDownStack::Copy(const CLayerParameterStack& source, int upperLayer, CLayerParameterStack& copy)
{
    copy.SetLockOwner(source.GetLockOwner());
    // With three sets, the first of the upper layer, positions 1 and 2 are copied and become 0 and
    // 1.
    for (size_t position = FirstHandedDown(source, upperLayer); position < source.GetSetCount(); ++position)
    {
        auto set = std::make_unique<CLayerParameterSet>();
        // A null source set still yields an empty set, which keeps the positions aligned.
        if (const CLayerParameterSet* original = source.GetSet(position))
        {
            set->AssignLayerSet(*original);
        }
        copy.AddLayerParameterSet(std::move(set));
    }
}

bool CHandedDownStack::IsSameEntry(const CParameterSetEntry& entry, const CParameterSetEntry& copied)
{
    return entry.GetName() == copied.GetName() && entry.GetType() == copied.GetType() &&
           entry.GetValue() == copied.GetValue() && entry.GetDefaultValue() == copied.GetDefaultValue();
}
