// CParameterStack and CLayerParameterStack: the layer settings that travel down beside a
// command's parameters, one CLayerParameterSet per layer that reads them, and the lock owner id
// that makes every layer's lock re-entrant for one logical caller.
#pragma once

#include "core/command/ParameterSet.h"
#include "core/command/SettingLookup.h"

#include <cstdint>
#include <memory>
#include <vector>

class CParameterStack
{
public:
    CParameterStack() = default;
    CParameterStack(const CParameterStack&) = delete;
    CParameterStack& operator=(const CParameterStack&) = delete;
    virtual ~CParameterStack() = default;

    // Replaces the sets by copies of the source's sets, in order.
    virtual void Assign(const CParameterStack& source);

    size_t GetSetCount() const { return m_sets.size(); }
    CLayerParameterSet* GetSet(size_t position) const
    {
        return position < m_sets.size() ? m_sets[position].get() : nullptr;
    }

protected:
    std::vector<std::unique_ptr<CLayerParameterSet>> m_sets;
};

class CLayerParameterStack : public CParameterStack
{
public:
    // The sets and the lock owner id: the copy that commands use.
    virtual void AssignStack(const CLayerParameterStack& source);
    // The sets compared pairwise in order; stacks of different sizes are not equal.
    virtual bool IsEqual(const CLayerParameterStack& other) const;

    // Appends the set; the stack takes it over.
    void AddLayerParameterSet(std::unique_ptr<CLayerParameterSet> set);
    // The value from the first set of that layer only (exact size, CParameterSet::GetValue).
    bool GetParameter(int layer, const CStdStr& name, void* buffer, uint32_t size) const;
    // The same through a lookup that keeps the entry's place while that set's entries stay.
    bool GetParameter(int layer, const CSettingLookup& setting, void* buffer, uint32_t size) const;
    bool IsEmpty() const { return m_sets.empty(); }

    // 0 means the thread that takes a lock; any other value is the logical owner's thread id.
    uint32_t GetLockOwner() const { return m_lockOwner; }
    void SetLockOwner(uint32_t owner) { m_lockOwner = owner; }

private:
    // The first set of that layer, or null.
    const CLayerParameterSet* FindLayerSet(int layer) const;

    uint32_t m_lockOwner = 0;
};
