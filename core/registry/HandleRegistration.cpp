#include "core/registry/HandleRegistration.h"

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

CHandleRegistrationHold::~CHandleRegistrationHold()
{
    if (m_taken)
    {
        m_entry.Unlock(m_owner);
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
