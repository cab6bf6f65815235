/*
 * Binds the shared CAN library gateway to the Kvaser handle and device-info handling, with one
 * rescan lock for all gateways of this class.
 */
#include "drivers/gateways/GatewayKvaserToKvaserCanLib.h"

namespace
{
CDvxCriticalSection& KvaserRescanLock()
{
    static CDvxCriticalSection lock;
    return lock;
}
}

CGatewayKvaserToKvaserCanLib::CGatewayKvaserToKvaserCanLib()
    : CGatewayCanLibrary("CGatewayKvaserToKvaserCanLib", "GatewayKvaserToKvaserCanLib", KvaserRescanLock())
{
}

std::unique_ptr<CGateway> CGatewayKvaserToKvaserCanLib::Clone() const
{
    return CloneAs<CGatewayKvaserToKvaserCanLib>();
}
