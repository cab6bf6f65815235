#include "core/platform/DvxCriticalSection.h"

bool CDvxCriticalSection::Lock(uint32_t /*timeout*/)
{
    m_mutex.lock();
    return true;
}

bool CDvxCriticalSection::Unlock()
{
    m_mutex.unlock();
    return true;
}
