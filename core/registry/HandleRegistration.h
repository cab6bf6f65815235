// CHandleRegistration: what every entry of a layer's handle registry has: the handle it carries
// while it is in use and the lock that serialises the work on that handle, keyed by owner id so
// that one logical caller re-enters it. The layers derive their entries from it and add the
// objects the handle stands for.
#pragma once

#include "core/platform/DvxCriticalSectionEx.h"

#include <cstdint>

class CHandleRegistration
{
public:
    CHandleRegistration() = default;
    CHandleRegistration(const CHandleRegistration&) = delete;
    CHandleRegistration& operator=(const CHandleRegistration&) = delete;
    virtual ~CHandleRegistration() = default;

    // The wait of Lock without a limit.
    static constexpr uint32_t kWaitWithoutLimit = CDvxCriticalSectionEx::kWaitWithoutLimit;

    // Takes the lock for the owner (a thread id; 0 means the calling thread), waiting at most the
    // milliseconds given (kWaitWithoutLimit: without limit); an owner that holds it passes at once.
    // False when the time is up.
    // Each layer takes and releases its entry lock on every command: these are inline.
    bool Lock(uint32_t owner, uint32_t waitMilliseconds = kWaitWithoutLimit)
    {
        return m_lock.LockForOwnerWithin(owner, waitMilliseconds);
    }
    // Takes the lock as Lock does when that needs no wait; false when it would wait.
    bool TryLock(uint32_t owner) { return m_lock.TryLockForOwner(owner); }
    // Releases the owner's hold however often it locked; false when it holds nothing.
    bool Unlock(uint32_t owner) { return m_lock.UnlockForOwner(owner); }
    bool IsLockedBy(uint32_t owner) { return m_lock.IsLockedBy(owner); }

    // Whether the entry holds the objects of a handle, so that it may not be given out again.
    // Read under the registry's mutex.
    virtual bool IsInUse() const = 0;
    // The longest wait for the lock of a command that has no time-out of its own; read under the
    // registry's mutex while the entry is in use. The base waits without limit.
    virtual uint32_t GetCommandWaitLimit() const { return kWaitWithoutLimit; }

    // The handle; 0 while the entry is free. Read and written under the registry's mutex.
    uint32_t GetHandle() const { return m_handle; }
    void SetHandle(uint32_t handle) { m_handle = handle; }

private:
    uint32_t m_handle = 0;
    CDvxCriticalSectionEx m_lock;
};

// How a handle operation treats a hold of the entry lock that its owner has already (a transfer
// that keeps the lock across its commands).
enum class EHandleHold
{
    // The hold stays as it was: the lock is released at the end only when it was taken there.
    KeepOwnersHold,
    // The lock is taken, and released at the end, which ends a hold the owner had.
    ReleaseAtEnd,
};

// Whether a hold waits for the entry lock when it is built.
enum class EHoldWait
{
    Wait,
    // The hold is not held when the lock needs a wait; Wait takes it later.
    NoWait,
};

// Holds an entry's lock for an owner while it lives, by the rule given.
class CHandleRegistrationHold
{
public:
    // Every layer holds its entry once or more per command: the hold and its end are inline.
    CHandleRegistrationHold(CHandleRegistration& entry, uint32_t owner, EHandleHold rule = EHandleHold::KeepOwnersHold,
                            EHoldWait wait = EHoldWait::Wait)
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
    CHandleRegistrationHold(const CHandleRegistrationHold&) = delete;
    CHandleRegistrationHold& operator=(const CHandleRegistrationHold&) = delete;
    ~CHandleRegistrationHold()
    {
        if (m_taken)
        {
            m_entry.Unlock(m_owner);
        }
    }

    bool IsHeld() const { return m_held; }
    // Takes the lock, waiting at most the milliseconds given, when the hold does not hold it yet;
    // answers IsHeld.
    bool Wait(uint32_t waitMilliseconds = CHandleRegistration::kWaitWithoutLimit);
    // Releases the lock now, a hold the owner had before included: the handle is gone, and with
    // it a transfer that kept the lock.
    void Release();
    // Ends the hold without releasing: the lock stays with the owner.
    void Keep();

private:
    CHandleRegistration& m_entry;
    uint32_t m_owner;
    bool m_taken = false;
    bool m_held = false;
};
