/*
 * Refuses any gateway; a set that holds commands overrides this.
 */
#include "device/CommandSetBase_DCS.h"

bool CCommandSetBase_DCS::SetGateway(CGateway*)
{
    return false;
}
