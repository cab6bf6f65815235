/*
 * Copies, resets and names a command on top of the inherited Assign, Reset and SetCommand, with
 * Device as the fixed layer.
 */
#include "device/Command_DCS.h"

std::unique_ptr<CCommand_DCS> CCommand_DCS::Clone() const
{
    auto copy = std::make_unique<CCommand_DCS>();
    copy->Assign(*this);
    return copy;
}

void CCommand_DCS::ResetCommand()
{
    Reset();
    SetLayer(Layer::Device);
}

void CCommand_DCS::SetNameAndId(const CStdStr& name, uint32_t commandId)
{
    SetCommand(name, Layer::Device, commandId);
}
