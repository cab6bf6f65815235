// A device command set layer for the Prax gateway tests: it answers the pre-built Prax DCS
// commands from an object dictionary in memory, keeps a journal of what it ran, lets the status
// word follow the control word (1 enables, 0 and 4 disable), and moves a manual clock 1 ms per command.
#pragma once

#include "core/command/CommandRoot.h"
#include "tests/family_gateways/ScriptedDcsWithJournal.h"

#include <cstdint>
#include <vector>

class CScriptedPraxDcs : public CScriptedDcsWithJournal<>
{
public:
    using SCall = SScriptedDcsCall;

    static constexpr uint32_t kHandle = 0x40001;
    static constexpr uint32_t kReadObject = 0x40010;
    static constexpr uint32_t kWriteObject = 0x40011;
    static constexpr uint32_t kInitiateSegmentedRead = 0x40012;
    static constexpr uint32_t kInitiateSegmentedWrite = 0x40013;
    static constexpr uint32_t kSegmentRead = 0x40014;
    static constexpr uint32_t kSegmentWrite = 0x40015;
    static constexpr uint32_t kAbort = 0x40016;

    CScriptedPraxDcs();

    bool ExecuteCommand(CCommandRoot* command, uint32_t handle, uintptr_t transactionHandle) override;

    // The status word after a control word write follows it; with false the status stays.
    bool m_statusFollowsControl = true;
    // Segmented reads answer segments of this size; a segment of 0 that is not the last when
    // m_emptySegments is set.
    uint32_t m_readSegmentSize = 7;
    bool m_emptySegments = false;
    // Bytes the next segment writes accept (none left: all offered).
    std::vector<uint32_t> m_acceptCounts;

private:
    bool IsObjectWrite(uint32_t commandId) const override;

    uint32_t m_transferKey = 0;
    size_t m_transferPosition = 0;
    uint32_t m_transferLength = 0;
    std::vector<uint8_t> m_transferData;
};
