#include "device/CommandSetBase_DCS.h"

void CCommandSetBase_DCS::SetJournal(CCommandJournal*)
{
}

void CCommandSetBase_DCS::ResetJournal()
{
}

bool CCommandSetBase_DCS::SetGateway(CGateway*)
{
    return false;
}
