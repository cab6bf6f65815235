/*
 * Accepts any gateway, null included, without keeping or forwarding it.
 */
#include "device/CommandGroupBase_DCS.h"

bool CCommandGroupBase_DCS::SetGateway(CGateway*)
{
    return true;
}
