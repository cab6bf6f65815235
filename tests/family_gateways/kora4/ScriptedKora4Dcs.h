// A device command set layer for the Kora4 gateway tests that answers the pre-built Kora4 DCS
// commands from an object dictionary in memory, records every command it runs, and lets a test
// script faults a real device or transport would show: wrong byte counts, refused expedited
// reads, dropped answers, a statusword that does not follow, an SII EEPROM behind ESC registers.
#pragma once

#include "core/command/CommandRoot.h"
#include "tests/family_gateways/ScriptedDcsWithJournal.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <vector>

class CScriptedKora4Dcs : public CScriptedDcsWithJournal<>
{
public:
    using SCall = SScriptedDcsCall;

    static constexpr uint32_t kHandle = 0x30001;

    // What a segmented read answers instead of the object's own bytes: the count it claims,
    // the bytes it carries and its last-segment flag.
    struct SSegmentAnswer
    {
        uint32_t dataRead = 0;
        std::vector<uint8_t> data;
        bool last = false;
    };

    CScriptedKora4Dcs();

    bool ExecuteCommand(CCommandRoot* command, uint32_t handle, uintptr_t transactionHandle) override;
    // The handle's layer-3 "NodeId" and "GatewayNodeId" (the latter unset while 0).
    bool GetLayerParameter(int layer, uint32_t handle, const CStdStr& name, void* buffer, uint32_t size,
                           CErrorInfo* errorInfo) override;
    bool SetLayerParameter(int layer, uint32_t handle, const CStdStr& name, const void* data, uint32_t size,
                           CErrorInfo* errorInfo) override;

    // The writes to one object, in order.
    std::vector<SCall> WritesTo(uint16_t index, uint8_t subIndex) const;

    // Scripted faults and behaviour.
    // Runs first for every command; answering true means the command was answered (its result
    // set) and the default behaviour is skipped.
    std::function<bool(CCommandRoot& command)> m_intercept;
    // Answers of the next segmented reads, one per segment, before the object's own.
    std::deque<SSegmentAnswer> m_segmentAnswers;
    // Bytes the next segmented writes accept, one per segment (none left: all offered).
    std::deque<uint32_t> m_segmentAcceptCounts;
    // Bytes the first answer of a segmented read carries, and the size of each later segment.
    uint32_t m_initiateReadBytes = 0;
    uint32_t m_readSegmentSize = 7;
    // Pending LSS answers (m_endlessLss: they never stop).
    int m_pendingLssFrames = 0;
    bool m_endlessLss = false;
    // Other threads may read and set these while a command runs.
    std::atomic<uint8_t> m_handleNodeId{1};
    std::atomic<uint8_t> m_gatewayNodeId{0};
    // The SII EEPROM behind ESC registers 0x0502/0x0508, in words; the control/status register
    // shows busy for this many reads after each read command.
    std::vector<uint16_t> m_eeprom;
    int m_siiBusyReads = 0;

private:
    bool IsObjectWrite(uint32_t commandId) const override;
    bool ReadObject(CCommandRoot& command);
    bool InitiateSegmentedRead(CCommandRoot& command);
    bool SegmentedRead(CCommandRoot& command);
    bool WriteObject(CCommandRoot& command);
    bool InitiateSegmentedWrite(CCommandRoot& command);
    bool SegmentedWrite(CCommandRoot& command);
    bool ReadRegister(CCommandRoot& command);
    bool WriteRegister(CCommandRoot& command);
    bool ReadLssFrame(CCommandRoot& command);

    // The toggle bit the open segmented transfer expects next.
    uint8_t m_toggle = 0;
    // SII state.
    uint32_t m_siiAddress = 0;
    int m_siiBusyLeft = 0;
};
