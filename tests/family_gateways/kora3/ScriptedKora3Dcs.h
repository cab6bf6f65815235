// A device command set layer for the Kora3 and Soriv gateway tests: it answers the pre-built DCS
// commands of either family (the same commands under ids 0x5xxxx and 0x6xxxx) from an object dictionary, ESC registers and an SII EEPROM in memory, keeps a journal
// of every command it runs, and lets a test script what a device or transport shows: segment
// sizes and counts, refused writes, a statusword that follows the controlword, time passing per
// exchange.
#pragma once

#include "core/command/CommandRoot.h"
#include "tests/family_gateways/ScriptedDcsWithJournal.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <vector>

class CScriptedKora3Dcs : public CScriptedDcsWithJournal<>
{
public:
    using SCall = SScriptedDcsCall;

    static constexpr uint32_t kHandle = 0x30005;
    static constexpr uint32_t kReadObject = 0x50010;
    static constexpr uint32_t kWriteObject = 0x50011;
    static constexpr uint32_t kInitiateSegmentedRead = 0x50012;
    static constexpr uint32_t kInitiateSegmentedWrite = 0x50013;
    static constexpr uint32_t kSegmentRead = 0x50014;
    static constexpr uint32_t kSegmentWrite = 0x50015;
    static constexpr uint32_t kAbortTransfer = 0x50016;
    static constexpr uint32_t kReadRegister = 0x50020;
    static constexpr uint32_t kWriteRegister = 0x50021;
    static constexpr uint32_t kInitEsm = 0x50030;
    static constexpr uint32_t kChangeEsmState = 0x50031;

    // What a segment read answers in place of the object's bytes.
    struct SSegmentAnswer
    {
        uint32_t dataRead = 0;
        std::vector<uint8_t> data;
        bool moreSegments = false;
    };

    CScriptedKora3Dcs();

    bool ExecuteCommand(CCommandRoot* command, uint32_t handle, uintptr_t transactionHandle) override;

    // The expedited reads in order: index << 8 | subindex.
    std::vector<uint32_t> Reads() const;

    // Runs first for every command; answering true means it answered the command.
    std::function<bool(CCommandRoot& command, const SCall& call)> m_intercept;
    // Scripted segment read answers, taken before the object's own bytes.
    std::deque<SSegmentAnswer> m_segmentAnswers;
    // Bytes the initiate steps carry, the largest later read segment, and the dataSizeMax the
    // write steps report.
    uint32_t m_initiateReadBytes = 4;
    uint32_t m_readSegmentSize = 7;
    uint32_t m_initiateWriteBytes = 4;
    uint32_t m_writeSegmentMax = 7;
    // Whether segment writes report the dataSizeMax too (false: 0, as the serial route does).
    bool m_segmentReportsSizeMax = true;
    // Scripted counts the next segment writes report as written (none left: what fits).
    std::deque<uint32_t> m_segmentWriteCounts;
    // Whether the initiate read announces the object's size (false: completeSize 0).
    bool m_announceSize = true;
    // The ESC registers by address and the SII EEPROM words the 0x0502/0x0508 interface reads.
    std::map<uint16_t, std::vector<uint8_t>> m_registers;
    std::vector<uint16_t> m_sii;

private:
    bool SameCommand(uint32_t recorded, uint32_t asked) const override;
    bool IsObjectWrite(uint32_t commandId) const override;
    bool Dispatch(CCommandRoot& command, const SCall& call);
    bool ReadObject(CCommandRoot& command, const SCall& call);
    bool WriteObject(CCommandRoot& command, const SCall& call);
    bool InitiateSegmentedRead(CCommandRoot& command, const SCall& call);
    bool SegmentRead(CCommandRoot& command, const SCall& call);
    bool InitiateSegmentedWrite(CCommandRoot& command, const SCall& call);
    bool SegmentWrite(CCommandRoot& command, const SCall& call);
    bool ReadRegister(CCommandRoot& command, const SCall& call);
    bool WriteRegister(CCommandRoot& command, const SCall& call);

    uint32_t m_siiAddress = 0;
};
