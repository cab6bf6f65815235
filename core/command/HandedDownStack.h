// CHandedDownStack: the layer settings a gateway hands down to the commands it has built in advance
// for the layer below: the calling command's stack without a leading set of the gateway's upper
// layer (those settings stay up there), with the command's lock owner. The copy is made, and given
// to the commands, again only when the calling command's settings differ from those handed down
// last, so that a run of calls with the same settings copies nothing. The gateway guards it as it
// guards the commands (under its lock).
#pragma once

#include "core/command/CommandRoot.h"
#include "core/command/LayerParameterStack.h"

#include <cstddef>
#include <initializer_list>

class CHandedDownStack
{
public:
    // The leading set of this layer stays with the gateway.
    explicit CHandedDownStack(int upperLayer) : m_upperLayer(upperLayer) {}

    // Compares the source (without its leading set of the upper layer) with the settings handed
    // down last. True when they differ and the copy was made anew: the commands are to be given it.
    // False when the commands still hold the same settings.
    bool Update(const CLayerParameterStack& source)
    {
        // Inline: most calls find the same settings as the last time.
        if (m_valid && Matches(source, FirstHandedDown(source, m_upperLayer)))
        {
            return false;
        }
        Renew(source);
        return true;
    }
    const CLayerParameterStack& Get() const { return m_stack; }
    // A command was given other settings: the next Update copies again.
    void Invalidate() { m_valid = false; }
    // Gives the settings handed down to each target that has a stack.
    void GiveTo(std::initializer_list<CCommandRoot*> targets) const;
    // Update with the command's settings, then GiveTo the targets when they changed; 0 for no
    // command or no stack.
    int HandDown(CCommandRoot* command, std::initializer_list<CCommandRoot*> targets);
    // The same with the targets made by targets() (a range of CCommandRoot*), called only when
    // the settings changed, so that a gateway with many commands lists them only then.
    template <class TTargets>
    int HandDownBuilt(CCommandRoot* command, TTargets&& targets)
    {
        return HandDownWith(command, [&](const CLayerParameterStack&) {
            for (CCommandRoot* target : targets())
            {
                GiveToOne(target);
            }
        });
    }
    // The same, handing the settings to give (called with Get()) when they changed.
    template <class TGive>
    int HandDownWith(CCommandRoot* command, TGive&& give)
    {
        const CLayerParameterStack* source = SourceOf(command);
        if (source == nullptr)
        {
            return 0;
        }
        if (Update(*source))
        {
            give(m_stack);
        }
        return 1;
    }

    // Makes copy (empty before) the stack handed down from the source: its sets after a leading set
    // of the upper layer, in order, and its lock owner, so that the layers below grant their locks
    // to the same owner.
    static void Copy(const CLayerParameterStack& source, int upperLayer, CLayerParameterStack& copy);

private:
    void GiveToOne(CCommandRoot* target) const;
    static const CLayerParameterStack* SourceOf(const CCommandRoot* command)
    {
        return command != nullptr ? command->GetLayerParameterStack() : nullptr;
    }
    // Makes the copy anew from the source.
    void Renew(const CLayerParameterStack& source);
    // Where the sets that travel down begin.
    static size_t FirstHandedDown(const CLayerParameterStack& source, int upperLayer)
    {
        return !source.IsEmpty() && source.GetSet(0) != nullptr && source.GetSet(0)->GetLayer() == upperLayer ? 1 : 0;
    }
    bool Matches(const CLayerParameterStack& source, size_t first) const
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
    // Whether the copy holds everything of the set that a copy takes (layer, and name, type, default
    // and value of each entry, in order). The copy took over the stamp of each entry it was made
    // from: an entry with the same stamp holds the same, others are compared.
    static bool IsSameCopy(const CLayerParameterSet& set, const CLayerParameterSet& copy)
    {
        if (set.GetLayer() != copy.GetLayer() || set.GetEntryCount() != copy.GetEntryCount())
        {
            return false;
        }
        for (size_t position = 0; position < set.GetEntryCount(); ++position)
        {
            const CParameterSetEntry& entry = *set.GetEntry(position);
            const CParameterSetEntry& copied = *copy.GetEntry(position);
            if (entry.GetVersion() != copied.GetVersion() && !IsSameEntry(entry, copied))
            {
                return false;
            }
        }
        return true;
    }
    static bool IsSameEntry(const CParameterSetEntry& entry, const CParameterSetEntry& copied);

    const int m_upperLayer;
    CLayerParameterStack m_stack;
    bool m_valid = false;
};
