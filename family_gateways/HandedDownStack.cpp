/*
 * Keeps a copy of a calling command's layer settings and passes it to other commands only when it
 * changes. HandDown runs the sequence: Update compares the source with the copy and renews it if
 * needed, then GiveTo sets it on the targets. Unchanged settings reach no target, so a target that
 * was not in the earlier call gets nothing until the next change or Invalidate.
 */
#include "family_gateways/HandedDownStack.h"

#include "family_gateways/PrebuiltDcsCommand.h"

bool CHandedDownStack::Update(const CLayerParameterStack& source)
{
    // The flag comes first: after Invalidate the copy may still equal the source although a
    // command no longer holds it.
    if (m_valid && Matches(source, PrebuiltDcsCommand::FirstDeviceLayerSet(source)))
    {
        return false;
    }
    // Emptied first, so that no set of the former copy stays behind the new ones.
    m_stack.AssignStack(CLayerParameterStack());
    PrebuiltDcsCommand::CopyDeviceLayerStack(source, m_stack);
    m_valid = true;
    return true;
}

void CHandedDownStack::GiveTo(std::initializer_list<CCommand_DCS*> targets) const
{
    for (CCommand_DCS* target : targets)
    {
        // A null target or one without a stack is passed over, and the others still get the
        // settings.
        if (target != nullptr && target->GetLayerParameterStack() != nullptr)
        {
            target->SetLayerParameterStack(m_stack);
        }
    }
}

// A result of 1 means that the command had settings, not that anything was copied; Update's answer
// stays inside.
int CHandedDownStack::HandDown(CCommandRoot* command, std::initializer_list<CCommand_DCS*> targets)
{
    if (command == nullptr || command->GetLayerParameterStack() == nullptr)
    {
        return 0;
    }
    if (Update(*command->GetLayerParameterStack()))
    {
        GiveTo(targets);
    }
    return 1;
}

bool CHandedDownStack::Matches(const CLayerParameterStack& source, size_t first) const
{
    // The sets before first are left out of the count: a source of 3 sets with first at 1 needs a
    // copy of 2. Equal counts also keep position - first within the copy in the loop below.
    if (source.GetLockOwner() != m_stack.GetLockOwner() || source.GetSetCount() - first != m_stack.GetSetCount())
    {
        return false;
    }
    for (size_t position = first; position < source.GetSetCount(); ++position)
    {
        const CLayerParameterSet* set = source.GetSet(position);
        // With first at 1, source set 1 is compared with copy set 0. The order of the sets counts,
        // and a null source set is taken as a difference, which makes Update copy again.
        if (set == nullptr || !set->IsEqualLayerSet(*m_stack.GetSet(position - first)))
        {
            return false;
        }
    }
    return true;
}
