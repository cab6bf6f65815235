// A scripted DCS layer (of one dictionary unless the family keeps its objects itself) that keeps a
// journal of the commands it ran, one record of the family's call type a command: the calls of one command, the expedited object writes with their values,
// and a fresh start. The family says which ids are the same command and which write an object.
#pragma once

#include "tests/family_gateways/ScriptedDcs.h"
#include "tests/family_gateways/ScriptedDcsCommandData.h"

#include <cstdint>
#include <mutex>
#include <utility>
#include <vector>

template <class TCall, class TBase = CScriptedDcs>
class CScriptedDcsWithJournal : public TBase
{
public:
    std::vector<TCall> Calls() const
    {
        std::lock_guard<std::recursive_mutex> guard(this->m_mutex);
        return m_calls;
    }
    std::vector<TCall> CallsOf(uint32_t commandId) const
    {
        std::vector<TCall> calls;
        for (const TCall& call : Calls())
        {
            if (SameCommand(call.commandId, commandId))
            {
                calls.push_back(call);
            }
        }
        return calls;
    }
    // The expedited object writes in order: (index << 8 | subindex, value little-endian).
    std::vector<std::pair<uint32_t, uint32_t>> Writes() const
    {
        std::vector<std::pair<uint32_t, uint32_t>> writes;
        for (const TCall& call : Calls())
        {
            if (IsObjectWrite(call.commandId))
            {
                writes.emplace_back(ScriptedDcs::Key(call.index, call.subIndex), ScriptedDcs::LittleEndian(call.data));
            }
        }
        return writes;
    }
    void ClearCalls()
    {
        std::lock_guard<std::recursive_mutex> guard(this->m_mutex);
        m_calls.clear();
    }

protected:
    using TBase::TBase;

    // Whether a recorded id is the command asked for (the same id unless the family says otherwise).
    virtual bool SameCommand(uint32_t recorded, uint32_t asked) const { return recorded == asked; }
    // Whether the id writes an object whole, so that Writes() lists it.
    virtual bool IsObjectWrite(uint32_t commandId) const = 0;

    void Record(const TCall& call)
    {
        std::lock_guard<std::recursive_mutex> guard(this->m_mutex);
        m_calls.push_back(call);
    }

private:
    std::vector<TCall> m_calls;
};
