#include "family_gateways/DriveHandlersBase.h"

#include "core/command/CommandRoot.h"

#include <algorithm>

uint64_t CDriveHandlersBase::Input(const CCommandRoot& command, int index)
{
    uint64_t value = 0;
    command.GetParameterData(index, &value, std::min<uint32_t>(command.GetParameterLength(index), sizeof(value)));
    return value;
}

void CDriveHandlersBase::SetReturn(CCommandRoot& command, int index, uint64_t value)
{
    command.SetReturnParameterData(index, &value,
                                   std::min<uint32_t>(command.GetReturnParameterLength(index), sizeof(value)));
}
