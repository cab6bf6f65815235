#include "device/CommandGroupBase_DCS.h"

void CCommandGroupBase_DCS::SetJournal(CCommandJournal*)
{
}

void CCommandGroupBase_DCS::ResetJournal()
{
}

bool CCommandGroupBase_DCS::SetGateway(CGateway*)
{
    return true;
}
