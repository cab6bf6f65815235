/*
 * Moves a hold between held and not held; clearing m_taken keeps the destructor from unlocking
 * again after Release, or at all after Keep.
 */
#include "core/registry/HandleRegistration.h"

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
