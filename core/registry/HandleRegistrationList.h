// CHandleRegistrationList: the entry list of a layer's handle registry and its numbering rule.
// An entry's handle is the layer's first handle plus the entry's position in the list; a new
// registration takes the first free entry, so a freed handle number comes back with the next
// registration. Entries keep their place and their lock while free; only a close-all removes
// them, and then no handle number that a live entry carries is ever given out twice.
//
// One mutex guards the list and the fields of every entry; it is held only while entries are
// looked up or changed, never while the objects of a handle are used (that happens under the
// entry's own lock). Entries are shared, so an entry that a close-all removes stays valid for
// a thread that still holds it.
#pragma once

#include "core/registry/HandleRegistration.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <mutex>
#include <type_traits>
#include <vector>

template <class TEntry>
class CHandleRegistrationList
{
    static_assert(std::is_base_of_v<CHandleRegistration, TEntry>, "entries derive from CHandleRegistration");

public:
    explicit CHandleRegistrationList(uint32_t firstHandle) : m_firstHandle(firstHandle) {}
    CHandleRegistrationList(const CHandleRegistrationList&) = delete;
    CHandleRegistrationList& operator=(const CHandleRegistrationList&) = delete;
    virtual ~CHandleRegistrationList() = default;

    // The entry that carries the handle; none for 0 or a handle no entry carries.
    std::shared_ptr<TEntry> FindEntry(uint32_t handle) const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return FindEntryLocked(handle);
    }

    // True when no entry is in use.
    bool IsEmpty() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return std::none_of(m_entries.begin(), m_entries.end(), [](const auto& entry) { return entry->IsInUse(); });
    }

    size_t GetEntryCount() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_entries.size();
    }

    // The handle of the first entry (0 for a free one); false when the list is empty.
    bool GetFirstEntryHandle(uint32_t* handle) const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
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
        std::lock_guard<std::mutex> lock(m_mutex);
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
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_entries.empty())
        {
            return false;
        }
        removed = std::move(m_entries.front());
        m_entries.erase(m_entries.begin());
        return true;
    }

protected:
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

    // The first free entry, or a new one appended, with its handle set: the first handle plus
    // its position, unless a live entry carries that number (after a close-all took entries out
    // before it), then the lowest number no live entry carries. The caller fills it before it
    // lets the mutex go.
    TEntry& TakeFreeEntryLocked()
    {
        uint32_t number = m_firstHandle;
        for (const auto& entry : m_entries)
        {
            if (!entry->IsInUse())
            {
                entry->SetHandle(IsHandleHeldLocked(number) ? GetLowestFreeHandleLocked() : number);
                return *entry;
            }
            ++number;
        }
        auto entry = std::make_shared<TEntry>();
        entry->SetHandle(IsHandleHeldLocked(number) ? GetLowestFreeHandleLocked() : number);
        m_entries.push_back(entry);
        return *entry;
    }

    const std::vector<std::shared_ptr<TEntry>>& GetEntriesLocked() const { return m_entries; }

    mutable std::mutex m_mutex;

private:
    bool IsHandleHeldLocked(uint32_t handle) const
    {
        return std::any_of(m_entries.begin(), m_entries.end(), [handle](const auto& entry) {
            return entry->IsInUse() && entry->GetHandle() == handle;
        });
    }

    uint32_t GetLowestFreeHandleLocked() const
    {
        uint32_t number = m_firstHandle;
        while (IsHandleHeldLocked(number))
        {
            ++number;
        }
        return number;
    }

    const uint32_t m_firstHandle;
    std::vector<std::shared_ptr<TEntry>> m_entries;
};
