/*
 * One flag tracks whether the object is held, so that only a successful Lock leads to a release.
 */
#include "core/platform/DvxSingleLock.h"

CDvxSingleLock::CDvxSingleLock(CDvxSyncObject* object, bool initialLock)
    : m_object(object)
{
    if (initialLock)
    {
        Lock();
    }
}

CDvxSingleLock::~CDvxSingleLock()
{
    Unlock();
}

bool CDvxSingleLock::Lock(uint32_t timeout)
{
    if (!m_object)
    {
        return false;
    }
    if (!m_acquired)
    {
        m_acquired = m_object->Lock(timeout);
    }
    return m_acquired;
}

bool CDvxSingleLock::Unlock()
{
    if (m_acquired)
    {
        // A refused release keeps the flag set, and the next call tries again.
        m_acquired = !m_object->Unlock();
    }
    return !m_acquired;
}

bool CDvxSingleLock::IsLocked() const
{
    return m_acquired;
}
