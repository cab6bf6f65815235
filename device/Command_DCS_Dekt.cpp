/*
 * Builds Dekt commands from two catalogues, a table with one row of its own and the Kora4
 * catalogue behind it.
 */
#include "device/Command_DCS_Dekt.h"

#include "core/command/CommandCatalogue.h"
#include "device/Command_DCS_Kora4.h"

namespace
{
using namespace ParameterType;

// The one definition in which Dekt differs from Kora4: the spelling of a return name.
constexpr SCommandDefinition kOwnCommands[] = {
    {0x70074, "SegmentWriteFile", {{0, "segmentNumber", UInt32}, {1, "moreSegments", Bool}, {2, "data", Void}},
     {{0, "errorCode", UInt32}, {1, "dataWritten", UInt32}, {2, "isBusy", Bool}, {3, "progressInPermille", UInt32}}},
};
}

CCommand_DCS_Dekt::CCommand_DCS_Dekt(uint32_t commandId)
{
    InitCommand(commandId);
}

std::unique_ptr<CCommand_DCS> CCommand_DCS_Dekt::Clone() const
{
    return CloneAs<CCommand_DCS_Dekt>();
}

bool CCommand_DCS_Dekt::InitCommand(uint32_t commandId)
{
    // The own table must be asked first, so that its spelling wins for 0x70074; the lookup then
    // succeeds and the second is skipped. Any other id fails here and gets its result from Kora4.
    return InitCommandFromCatalogue(*this, Layer::Device, kOwnCommands, commandId) ||
           InitCommandFromCatalogue(*this, Layer::Device, CCommand_DCS_Kora4::GetCatalogue(), commandId);
}
