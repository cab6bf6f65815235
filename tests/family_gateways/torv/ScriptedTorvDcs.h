// A device command set layer for the Torv and Brel gateway tests: it answers the pre-built Torv
// DCS commands (and the Brel ones, which have the same places and layout) from an object
// dictionary in memory, keeps a journal of every command it runs, and lets a test script what a
// device or transport shows: a segmented-only object (one longer than 4 bytes refuses an
// expedited read with 0x10000023), wrong segment counts, partial acceptance, refused writes, a
// statusword that follows the controlword, time passing per exchange.
#pragma once

#include "core/command/CommandRoot.h"
#include "tests/family_gateways/ScriptedDcsWithJournal.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

class CScriptedTorvDcs : public CScriptedDcsWithJournal<>
{
public:
    using SCall = SScriptedDcsCall;

    static constexpr uint32_t kHandle = 0x30001;
    static constexpr uint32_t kReadObject = 0x80010;
    static constexpr uint32_t kInitiateSegmentedRead = 0x80011;
    static constexpr uint32_t kSegmentedRead = 0x80012;
    static constexpr uint32_t kWriteObject = 0x80013;
    static constexpr uint32_t kInitiateSegmentedWrite = 0x80014;
    static constexpr uint32_t kSegmentedWrite = 0x80015;
    static constexpr uint32_t kAbortTransfer = 0x80016;
    static constexpr uint32_t kSendNmtService = 0x80020;

    // What a segmented read answers in place of the object's bytes.
    struct SSegmentAnswer
    {
        uint32_t dataRead = 0;
        std::vector<uint8_t> data;
        bool last = false;
    };

    CScriptedTorvDcs();

    bool ExecuteCommand(CCommandRoot* command, uint32_t handle, uintptr_t transactionHandle) override;

    // Runs first for every command; answering true means it answered the command.
    std::function<bool(CCommandRoot& command)> m_intercept;
    std::deque<SSegmentAnswer> m_segmentAnswers;
    // Bytes the next segmented writes accept, one per segment (none left: all offered).
    std::deque<uint32_t> m_segmentAcceptCounts;
    // Bytes the initiate answer of a segmented read carries, and the size of each later segment.
    uint32_t m_initiateReadBytes = 4;
    uint32_t m_readSegmentSize = 7;

private:
    bool IsObjectWrite(uint32_t commandId) const override;
    bool Dispatch(CCommandRoot& command, const SCall& call);
    bool ReadObject(CCommandRoot& command, const SCall& call);
    bool InitiateSegmentedRead(CCommandRoot& command, const SCall& call);
    bool SegmentedRead(CCommandRoot& command, const SCall& call);
    bool WriteObject(CCommandRoot& command, const SCall& call);
    bool SegmentedWrite(CCommandRoot& command, const SCall& call);

    uint8_t m_toggle = 0;
};
