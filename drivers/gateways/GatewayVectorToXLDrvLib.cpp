/*
 * Binds the shared CAN library gateway to its Vector types and passes it one rescan lock, which
 * all instances share and the first call creates.
 */
#include "drivers/gateways/GatewayVectorToXLDrvLib.h"

namespace
{
CDvxCriticalSection& VectorRescanLock()
{
    static CDvxCriticalSection lock;
    return lock;
}
}

CGatewayVectorToXLDrvLib::CGatewayVectorToXLDrvLib()
    : CGatewayCanLibrary("CGatewayVectorToXLDrvLib", "GatewayVectorToXLDrvLib", VectorRescanLock())
{
}

std::unique_ptr<CGateway> CGatewayVectorToXLDrvLib::Clone() const
{
    return CloneAs<CGatewayVectorToXLDrvLib>();
}
