// COwnerHold: the record of a hold of a gateway's lock that one owner keeps between its commands
// and that runs out when the owner does not go on in time (a network indication that no transfer
// follows). Running out releases the owner's hold of the lock, so that the owners waiting for it
// get in. The record has no lock of its own: its gateway guards it with a mutex, since waiting
// owners read it without holding the gateway lock.
#pragma once

#include "core/platform/DvxCriticalSectionEx.h"

#include <cstdint>

class COwnerHold
{
public:
    // The owner's hold begins; unless followed it runs out after the time-out (ms of the clock).
    void Begin(uint32_t owner, uint32_t timeout);
    // There is no hold any more.
    void End() { *this = COwnerHold(); }
    // The owner went on in time: the hold no longer runs out.
    void Follow() { m_followed = true; }
    // Ends an unfollowed hold whose time is up, releasing its owner's hold of the lock (if any).
    void ExpireIfDue(CDvxCriticalSectionEx* lock);
    // Whether the hold keeps the owner out: it is another owner's and has not run out.
    bool KeepsOut(uint32_t owner) const { return m_owner != 0 && m_owner != owner && !m_expired; }

    // The owner of the hold, 0 when there is none.
    uint32_t GetOwner() const { return m_owner; }
    bool HasExpired() const { return m_expired; }

private:
    uint32_t m_owner = 0;
    uint64_t m_deadline = 0;
    bool m_followed = false;
    bool m_expired = false;
};
