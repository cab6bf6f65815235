// A device command set layer for the Torv and Vinto gateway tests: it answers the family's object
// commands (expedited and segmented, DCS ids 0x80010 to 0x80016) from an object dictionary in
// memory, where an object never set reads as zeros, keeps a journal of every command it runs with
// what the command sends, and lets a test refuse chosen reads and writes.
#pragma once

#include "core/command/CommandRoot.h"
#include "tests/family_gateways/ScriptedDcs.h"

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

class CVintoAndTorvScriptedDcs : public CScriptedDcs
{
public:
    static constexpr uint32_t kHandle = 0x30001;

    // One command as it was run: its id, the object it names, the bytes it sends (a write's data,
    // a read's size as 4 bytes) and the protocol-stack time-out in force.
    struct SCall
    {
        uint32_t commandId = 0;
        uint16_t index = 0;
        uint8_t subIndex = 0;
        std::vector<uint8_t> data;
        uint32_t stackTimeout = 0;

        bool operator==(const SCall& other) const = default;
    };

    CVintoAndTorvScriptedDcs();

    bool ExecuteCommand(CCommandRoot* command, uint32_t handle, uintptr_t transactionHandle) override;

    // The dictionary: little-endian values of the given size.
    void SetValue(uint16_t index, uint8_t subIndex, uint64_t value, uint32_t size);
    uint64_t ValueOf(uint16_t index, uint8_t subIndex) const;

    const std::vector<SCall>& Calls() const { return m_calls; }
    // The classes of the commands run (typeid names).
    const std::set<std::string>& CommandClasses() const { return m_commandClasses; }
    void ClearCalls() { m_calls.clear(); }
    // The writes (expedited or segmented) to one object, their data in order.
    std::vector<std::vector<uint8_t>> WritesTo(uint16_t index, uint8_t subIndex) const;

    // An abort code for an expedited read of this object, or 0 to answer it.
    std::function<uint32_t(uint16_t index, uint8_t subIndex)> m_refuseRead;
    // An abort code for a write of this value to this object, or 0 to take it.
    std::function<uint32_t(uint16_t index, uint8_t subIndex, uint64_t value)> m_refuseWrite;

private:
    bool Answer(CCommandRoot& command, uint32_t code);
    bool Write(CCommandRoot& command, uint16_t index, uint8_t subIndex, const std::vector<uint8_t>& data);

    std::vector<SCall> m_calls;
    std::set<std::string> m_commandClasses;
    // The open segmented transfer.
    uint16_t m_transferIndex = 0;
    uint8_t m_transferSubIndex = 0;
    std::vector<uint8_t> m_transferData;
};
