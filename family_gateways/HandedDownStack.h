// CHandedDownStack: the layer settings a family base hands down to its pre-built DCS commands. The
// copy is made again only when the calling command's settings differ from those handed down last,
// so that a run of calls with the same settings copies nothing.
#pragma once

#include "core/command/LayerParameterStack.h"

#include <initializer_list>

class CCommandRoot;
class CCommand_DCS;

class CHandedDownStack
{
public:
    // Compares the source (without a leading layer-4 set, which stays with the KMX layer) with the
    // settings handed down last. True when they differ and the copy was made anew: the commands
    // are to be given it. False when the commands still hold the same settings.
    bool Update(const CLayerParameterStack& source);
    const CLayerParameterStack& Get() const { return m_stack; }
    // A command was given other settings: the next Update copies again.
    void Invalidate() { m_valid = false; }
    // Gives the settings handed down to each target that has a stack.
    void GiveTo(std::initializer_list<CCommand_DCS*> targets) const;
    // Update with the command's settings, then GiveTo the targets when they changed; 0 for no
    // command or no stack.
    int HandDown(CCommandRoot* command, std::initializer_list<CCommand_DCS*> targets);

private:
    bool Matches(const CLayerParameterStack& source, size_t first) const;

    CLayerParameterStack m_stack;
    bool m_valid = false;
};
