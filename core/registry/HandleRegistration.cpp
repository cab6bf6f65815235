#include "core/registry/HandleRegistration.h"

bool CHandleRegistration::Lock(uint32_t owner, uint32_t waitMilliseconds)
{
    return m_lock.LockForOwnerWithin(owner, waitMilliseconds);
}

bool CHandleRegistration::TryLock(uint32_t owner)
{
    return m_lock.TryLockForOwner(owner);
}

bool CHandleRegistration::Unlock(uint32_t owner)
{
    return m_lock.UnlockForOwner(owner);
}

bool CHandleRegistration::IsLockedBy(uint32_t owner)
{
    return m_lock.IsLockedBy(owner);
}

CHandleRegistrationHold::CHandleRegistrationHold(CHandleRegistration& entry, uint32_t owner, EHandleHold rule,
                                                 EHoldWait wait)
    : m_entry(entry), m_owner(owner)
{
    if (rule == EHandleHold::KeepOwnersHold && m_entry.IsLockedBy(owner))
    {
        m_held = true;
    }
    else
    {
        m_taken = wait == EHoldWait::Wait ? m_entry.Lock(owner) : m_entry.TryLock(owner);
        m_held = m_taken;
    }
}

bool CHandleRegistrationHold::Wait(uint32_t waitMilliseconds)
{
    if (!m_held)
    {
        m_taken = m_entry.Lock(m_owner, waitMilliseconds);
        m_held = m_taken;
    }
    return m_held;
}

CHandleRegistrationHold::~CHandleRegistrationHold()
{
    if (m_taken)
    {
        m_entry.Unlock(m_owner);
    }
}

void CHandleRegistrationHold::Release()
{
    if (m_held)
    {
        m_entry.Unlock(m_owner);
    }
    m_taken = false;
    m_held = false;
}

void CHandleRegistrationHold::Keep()
{
    m_taken = false;
    m_held = false;
}
