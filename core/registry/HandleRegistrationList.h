// CHandleRegistrationList: the entry list of a layer's handle registry, its numbering rule, its
// error stamp and the frames in which the managers and the registry itself work on the entry of
// a handle. An entry's handle is the layer's first handle plus the entry's position in the list;
// a new registration takes a free entry, so a freed handle number comes back with a later
// registration. Entries keep their place and their lock while free; only a close-all removes
// them, and then no handle number that a live entry carries is ever given out twice.
//
// One mutex guards the list and the fields of every entry; it is held only while entries are
// looked up or changed, never while the objects of a handle are used (that happens under the
// entry's own lock). An entry lock that needs no wait is taken under it, with the lookup; one
// that needs a wait is waited for outside it. Entries are shared, so an entry that a close-all
// removes stays valid for a thread that still holds it. An entry class that the frames serve
// names what a handle runs on (SRoute) and reads it (ReadRoute, under the mutex).
#pragma once

#include "core/command/CommandRoot.h"
#include "core/error/ErrorCodes.h"
#include "core/error/ErrorHandling.h"
#include "core/error/ErrorInfo.h"
#include "core/platform/DvxLightMutex.h"
#include "core/registry/HandleRegistration.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <type_traits>
#include <vector>

// Which number a free entry takes when a live entry carries the number of its position (after a
// close-all took entries out before it).
enum class EFreeEntryRule
{
    // The first free entry is taken, with the lowest number no live entry carries.
    LowestFreeNumber,
    // Only a free entry whose position number no live entry carries is taken; when there is none,
    // a new entry gets the first number from its position on that no live entry carries.
    PositionNumberOnly,
};

// What a handle operation reports (0: nothing) when no entry carries the handle, when the entry
// lock cannot be taken and when the entry lost its handle while the caller waited for the lock
// (closed on another thread), with the stamp of the reporting owner.
struct SHandleFailures
{
    uint32_t notRegistered = 0;
    uint32_t notLocked = 0;
    uint32_t lost = 0;
    const CErrorHandling* errorHandling = nullptr;
    CErrorInfo* errorInfo = nullptr;

    // Sets the code, when it is not 0 and an error info is given.
    void Report(uint32_t code) const
    {
        if (code != 0)
        {
            CErrorHandling::SetOwnerError(errorHandling, code, errorInfo);
        }
    }
};

template <class TEntry>
class CHandleRegistrationList
{
    static_assert(std::is_base_of_v<CHandleRegistration, TEntry>, "entries derive from CHandleRegistration");

public:
    // The registry's own errors carry a producer of the layer and name, when a name is given.
    explicit CHandleRegistrationList(uint32_t firstHandle, int producerLayer = 0, const char* producerName = nullptr,
                                     EFreeEntryRule rule = EFreeEntryRule::LowestFreeNumber)
        : m_errorHandling(std::make_unique<CErrorHandling>()), m_firstHandle(firstHandle), m_rule(rule)
    {
        if (producerName != nullptr)
        {
            CErrorProducer producer;
            producer.Init(producerLayer, producerName);
            m_errorHandling->SetProducer(&producer);
        }
    }
    CHandleRegistrationList(const CHandleRegistrationList&) = delete;
    CHandleRegistrationList& operator=(const CHandleRegistrationList&) = delete;
    virtual ~CHandleRegistrationList() = default;

    // The entry that carries the handle; none for 0 or a handle no entry carries.
    std::shared_ptr<TEntry> FindEntry(uint32_t handle) const
    {
        std::lock_guard<CDvxLightMutex> lock(m_mutex);
        return FindEntryLocked(handle);
    }

    // What the entry runs on, while it still carries the handle; the caller holds the entry's lock
    // while it uses the route for anything but names.
    template <class TRoute>
    bool GetRoute(const TEntry& entry, uint32_t handle, TRoute& route) const
    {
        std::lock_guard<CDvxLightMutex> lock(m_mutex);
        if (handle == 0 || !entry.IsInUse() || entry.GetHandle() != handle)
        {
            return false;
        }
        entry.ReadRoute(route);
        return true;
    }

    // The route of the handle's entry, without its lock.
    template <class TRoute>
    bool FindRoute(uint32_t handle, TRoute& route) const
    {
        const std::shared_ptr<TEntry> entry = FindEntry(handle);
        return entry && GetRoute(*entry, handle, route);
    }

    // True when no entry is in use.
    bool IsEmpty() const
    {
        std::lock_guard<CDvxLightMutex> lock(m_mutex);
        return std::none_of(m_entries.begin(), m_entries.end(), [](const auto& entry) { return entry->IsInUse(); });
    }

    size_t GetEntryCount() const
    {
        std::lock_guard<CDvxLightMutex> lock(m_mutex);
        return m_entries.size();
    }

    // The handle of the first entry (0 for a free one); false when the list is empty.
    bool GetFirstEntryHandle(uint32_t* handle) const
    {
        std::lock_guard<CDvxLightMutex> lock(m_mutex);
        if (m_entries.empty())
        {
            return false;
        }
        if (handle != nullptr)
        {
            *handle = m_entries.front()->IsInUse() ? m_entries.front()->GetHandle() : 0;
        }
        return true;
    }

    // Takes the entry out of the list; false when the list does not hold it. The entry is
    // deleted with its last holder.
    bool RemoveEntry(const TEntry* entry)
    {
        std::shared_ptr<TEntry> removed;
        std::lock_guard<CDvxLightMutex> lock(m_mutex);
        const auto found = std::find_if(m_entries.begin(), m_entries.end(),
                                        [entry](const auto& held) { return held.get() == entry; });
        if (found == m_entries.end())
        {
            return false;
        }
        removed = std::move(*found);
        m_entries.erase(found);
        return true;
    }

    bool RemoveFirstEntry()
    {
        std::shared_ptr<TEntry> removed;
        std::lock_guard<CDvxLightMutex> lock(m_mutex);
        if (m_entries.empty())
        {
            return false;
        }
        removed = std::move(m_entries.front());
        m_entries.erase(m_entries.begin());
        return true;
    }

    // The close-all of a manager: the first entry again and again, its handle closed (close,
    // when it holds one), then the entry taken out. Stops at the first close that fails; the
    // entries from there on stay, with their handles.
    template <class TClose>
    bool CloseAllEntries(TClose&& close)
    {
        uint32_t handle = 0;
        while (GetFirstEntryHandle(&handle))
        {
            if (handle != 0 && !close(handle))
            {
                return false;
            }
            RemoveFirstEntry();
        }
        return true;
    }

    // Runs work on the route of the handle's entry, under the entry lock of the calling thread
    // taken by the rule; the failures before the work are reported as given. Work gets the route,
    // and the hold when it takes one (a close ends the hold with the handle).
    template <class TWork>
    bool RunOnEntry(uint32_t handle, EHandleHold rule, const SHandleFailures& failures, TWork&& work)
    {
        std::shared_ptr<TEntry> entry;
        std::optional<CHandleRegistrationHold> hold;
        typename TEntry::SRoute route;
        const EEntryAccess access = HoldEntry(handle, 0, rule, nullptr, entry, hold, route);
        if (access != EEntryAccess::Routed)
        {
            failures.Report(access == EEntryAccess::NotRegistered ? failures.notRegistered
                            : access == EEntryAccess::NotLocked   ? failures.notLocked
                                                                  : failures.lost);
            return false;
        }
        if constexpr (std::is_invocable_v<TWork&, const typename TEntry::SRoute&, CHandleRegistrationHold&>)
        {
            return work(route, *hold);
        }
        else
        {
            return work(route);
        }
    }

    // Runs a command on the route of the handle's entry under the entry lock of the command's
    // owner, taken unless the owner holds it. run answers the result and sets keepLock when the
    // lock stays with the owner (a transfer that keeps it across its commands); otherwise it is
    // released. lost runs, and answers, when no entry carries the handle, also when the entry
    // lost it while the command waited for the lock. A lock that another owner holds is waited
    // for at most the command's time-out (the entry's limit for a command without one); then the
    // command fails with 0x1000000B, stamped by the registry.
    template <class TRun, class TLost>
    bool RunCommandOnEntry(uint32_t handle, CCommandRoot& command, TRun&& run, TLost&& lost)
    {
        const CLayerParameterStack* stack = command.GetLayerParameterStack();
        const uint32_t owner = stack != nullptr ? stack->GetLockOwner() : 0;
        std::shared_ptr<TEntry> entry;
        std::optional<CHandleRegistrationHold> hold;
        typename TEntry::SRoute route;
        switch (HoldEntry(handle, owner, EHandleHold::ReleaseAtEnd, &command, entry, hold, route))
        {
        case EEntryAccess::NotRegistered:
            return lost();
        case EEntryAccess::NotLocked:
        {
            CErrorInfo errorInfo;
            CErrorHandling::SetOwnerError(m_errorHandling.get(), ErrorCode::kTimeout, &errorInfo);
            command.SetResult(0, &errorInfo);
            return false;
        }
        case EEntryAccess::Lost:
            hold->Release();
            return lost();
        case EEntryAccess::Routed:
            break;
        }
        bool keepLock = false;
        const bool result = run(route, keepLock);
        if (keepLock)
        {
            hold->Keep();
        }
        return result;
    }

protected:
    // The stamp of the registry's own errors.
    const CErrorHandling* GetErrorHandling() const { return m_errorHandling.get(); }

    std::shared_ptr<TEntry> FindEntryLocked(uint32_t handle) const
    {
        if (handle == 0)
        {
            return nullptr;
        }
        for (const auto& entry : m_entries)
        {
            if (entry->IsInUse() && entry->GetHandle() == handle)
            {
                return entry;
            }
        }
        return nullptr;
    }

    // A free entry, or a new one appended, with its handle set: the first handle plus its
    // position, or another number by the registry's rule when a live entry carries that one. The
    // caller fills it before it lets the mutex go.
    TEntry& TakeFreeEntryLocked()
    {
        uint32_t number = m_firstHandle;
        for (const auto& entry : m_entries)
        {
            if (!entry->IsInUse())
            {
                if (!IsHandleHeldLocked(number))
                {
                    entry->SetHandle(number);
                    return *entry;
                }
                if (m_rule == EFreeEntryRule::LowestFreeNumber)
                {
                    entry->SetHandle(GetLowestFreeHandleLocked(m_firstHandle));
                    return *entry;
                }
            }
            ++number;
        }
        // A new entry at the next position.
        if (m_rule == EFreeEntryRule::LowestFreeNumber && IsHandleHeldLocked(number))
        {
            number = m_firstHandle;
        }
        auto entry = std::make_shared<TEntry>();
        entry->SetHandle(GetLowestFreeHandleLocked(number));
        m_entries.push_back(entry);
        return *entry;
    }

    // Frees the entry of the handle: take moves its objects out into holders of the caller, which
    // let them go after the mutex was released (deleting them may reach other layers); its handle
    // becomes 0, the entry and its lock stay. False when no entry carries the handle.
    template <class TTake>
    bool FreeEntry(uint32_t handle, TTake&& take)
    {
        std::lock_guard<CDvxLightMutex> lock(m_mutex);
        const std::shared_ptr<TEntry> entry = FindEntryLocked(handle);
        if (!entry)
        {
            return false;
        }
        take(*entry);
        entry->SetHandle(0);
        return true;
    }

    const std::vector<std::shared_ptr<TEntry>>& GetEntriesLocked() const { return m_entries; }

    mutable CDvxLightMutex m_mutex;

private:
    enum class EEntryAccess
    {
        Routed,
        NotRegistered,
        NotLocked,
        Lost,
    };

    // The handle's entry, its lock held for the owner by the rule and its route. A lock that
    // needs no wait is taken under the same hold of the mutex that finds the entry and reads the
    // route; otherwise it is waited for after the mutex was let go, and the route read again
    // (Lost when the entry lost the handle meanwhile). The wait of a command is bounded by its
    // time-out or the entry's limit (NotLocked when the time is up); other work waits without one.
    template <class TRoute>
    EEntryAccess HoldEntry(uint32_t handle, uint32_t owner, EHandleHold rule, const CCommandRoot* command,
                           std::shared_ptr<TEntry>& entry, std::optional<CHandleRegistrationHold>& hold,
                           TRoute& route)
    {
        uint32_t waitLimit = CHandleRegistration::kWaitWithoutLimit;
        {
            std::lock_guard<CDvxLightMutex> lock(m_mutex);
            entry = FindEntryLocked(handle);
            if (!entry)
            {
                return EEntryAccess::NotRegistered;
            }
            hold.emplace(*entry, owner, rule, EHoldWait::NoWait);
            if (hold->IsHeld())
            {
                entry->ReadRoute(route);
                return EEntryAccess::Routed;
            }
            if (command != nullptr)
            {
                waitLimit = command->GetTimeout() != CCommandRoot::kNoTimeout ? command->GetTimeout()
                                                                               : entry->GetCommandWaitLimit();
            }
        }
        if (!hold->Wait(waitLimit))
        {
            return EEntryAccess::NotLocked;
        }
        return GetRoute(*entry, handle, route) ? EEntryAccess::Routed : EEntryAccess::Lost;
    }

    bool IsHandleHeldLocked(uint32_t handle) const
    {
        return std::any_of(m_entries.begin(), m_entries.end(), [handle](const auto& entry) {
            return entry->IsInUse() && entry->GetHandle() == handle;
        });
    }

    // The lowest number from the given one on that no live entry carries.
    uint32_t GetLowestFreeHandleLocked(uint32_t number) const
    {
        while (IsHandleHeldLocked(number))
        {
            ++number;
        }
        return number;
    }

    std::unique_ptr<CErrorHandling> m_errorHandling;
    const uint32_t m_firstHandle;
    const EFreeEntryRule m_rule;
    std::vector<std::shared_ptr<TEntry>> m_entries;
};
