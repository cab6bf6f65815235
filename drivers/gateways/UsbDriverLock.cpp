/*
 * Creates the lock on first use, which C++ makes thread-safe for local statics.
 */
#include "drivers/gateways/UsbDriverLock.h"

CDvxCriticalSection& GetUsbDriverLock()
{
    static CDvxCriticalSection lock;
    return lock;
}
