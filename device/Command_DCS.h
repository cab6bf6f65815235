// CCommand_DCS: a command of the device command set layer (layer 3, "Device Layer"). Each
// device family derives its command class from it, defines its commands by id from the
// family's catalogue and supplies its own Clone, so that copies keep their class.
#pragma once

#include "core/command/CommandRoot.h"

#include <memory>

class CCommand_DCS : public CCommandRoot
{
public:
    // A new device command assigned from this one; the caller owns it.
    virtual std::unique_ptr<CCommand_DCS> Clone() const;
    // Reset, then layer 3.
    virtual void ResetCommand();

    // Name, id and layer 3; every device catalogue defines its commands with it.
    void SetNameAndId(const CStdStr& name, uint32_t commandId);

protected:
    // The Clone of a family class: an empty command of that class assigned from this one.
    template <class TFamilyCommand>
    std::unique_ptr<CCommand_DCS> CloneAs() const
    {
        auto copy = std::make_unique<TFamilyCommand>(0);
        copy->Assign(*this);
        return copy;
    }
};
