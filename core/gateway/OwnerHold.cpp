/*
 * Sets a hold's deadline and, once it passes unfollowed, releases the owner's lock a single time.
 */
#include "core/gateway/OwnerHold.h"

#include "core/platform/DvxClock.h"

void COwnerHold::Begin(uint32_t owner, uint32_t timeout)
{
    // Clears the flags of an earlier hold, which would keep this one from running out.
    End();
    m_owner = owner;
    m_deadline = CDvxClock::NowMilliseconds() + timeout;
}

void COwnerHold::ExpireIfDue(CDvxCriticalSectionEx* lock)
{
    if (m_owner == 0 || m_followed || m_expired || CDvxClock::NowMilliseconds() < m_deadline)
    {
        return;
    }
    m_expired = true;
    if (lock != nullptr)
    {
        lock->UnlockForOwner(m_owner);
    }
}
