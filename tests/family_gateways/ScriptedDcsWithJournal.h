// A scripted DCS layer (of one dictionary unless the family keeps its objects itself) that keeps a
// journal of the commands it ran, one record a command: the calls of one command, the expedited
// object writes with their values, and a fresh start. The family says which ids are the same
// command and which write an object, and fills in the record's fields its commands carry.
#pragma once

#include "tests/family_gateways/ScriptedDcs.h"
#include "tests/family_gateways/ScriptedDcsCommandData.h"

#include <cstdint>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

// One command as it ran: the fields its inputs carry (the rest stay 0) and what the layer saw.
struct SScriptedDcsCall
{
    uint32_t commandId = 0;
    // The port (Lumo) or network (Lumo2) and the node the command addresses.
    uint16_t address = 0;
    uint16_t nodeId = 0;
    // The object (or register address) and the sizes, control byte, value and data sent.
    uint16_t index = 0;
    uint8_t subIndex = 0;
    uint8_t controlByte = 0;
    uint32_t size = 0;
    uint32_t completeSize = 0;
    uint32_t value = 0;
    bool toggle = false;
    bool moreSegments = false;
    bool completeAccess = false;
    std::vector<uint8_t> data;
    // The protocol-stack time-out in force, the lock owner and "StationId" the command carried,
    // the clock's time and the thread it ran on.
    uint32_t stackTimeout = 0;
    uint32_t lockOwner = 0;
    bool hasStationId = false;
    uint64_t atMilliseconds = 0;
    std::thread::id thread;
};

template <class TBase = CScriptedDcs>
class CScriptedDcsWithJournal : public TBase
{
public:
    std::vector<SScriptedDcsCall> Calls() const
    {
        std::lock_guard<std::recursive_mutex> guard(this->m_mutex);
        return m_calls;
    }
    std::vector<SScriptedDcsCall> CallsOf(uint32_t commandId) const
    {
        std::vector<SScriptedDcsCall> calls;
        for (const SScriptedDcsCall& call : Calls())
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
        for (const SScriptedDcsCall& call : Calls())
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

    void Record(const SScriptedDcsCall& call)
    {
        std::lock_guard<std::recursive_mutex> guard(this->m_mutex);
        m_calls.push_back(call);
    }

private:
    std::vector<SScriptedDcsCall> m_calls;
};
