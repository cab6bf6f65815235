// A device command set layer for the Kora2 and Kora gateway tests: it answers the pre-built DCS
// commands of either family (by the low word of their id; the Kora family also has the serial
// object transfer 0x0A-0x0D) from an object dictionary in memory, keeps a journal of every command it runs, and lets
// a test script what a device shows: segment answers and accepted counts, refused writes, a
// statusword that follows the controlword, LSS answers, and time passing per exchange.
#pragma once

#include "core/command/CommandRoot.h"
#include "tests/family_gateways/ScriptedDcsWithJournal.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <vector>

class CScriptedKora2Dcs : public CScriptedDcsWithJournal<>
{
public:
    using SCall = SScriptedDcsCall;

    static constexpr uint32_t kHandle = 0x30002;
    static constexpr uint32_t kSendNmtService = 0x2000E;
    static constexpr uint32_t kReadObject = 0x20010;
    static constexpr uint32_t kWriteObject = 0x20011;
    static constexpr uint32_t kInitiateSegmentedRead = 0x20012;
    static constexpr uint32_t kInitiateSegmentedWrite = 0x20013;
    static constexpr uint32_t kSegmentedRead = 0x20014;
    static constexpr uint32_t kSegmentedWrite = 0x20015;
    static constexpr uint32_t kAbortTransfer = 0x20016;
    static constexpr uint32_t kSendCanFrame = 0x20020;
    static constexpr uint32_t kSendLssFrame = 0x20030;
    static constexpr uint32_t kReadLssFrame = 0x20031;
    static constexpr uint32_t kReadODObject = 0x0000A;
    static constexpr uint32_t kReadODObjectNextSegment = 0x0000B;
    static constexpr uint32_t kWriteODObject = 0x0000C;
    static constexpr uint32_t kWriteODObjectNextSegment = 0x0000D;
    static constexpr uint32_t kNoAnswer = 0x05040000;

    // What a segmented read answers in place of the object's bytes.
    struct SSegmentAnswer
    {
        uint8_t controlByte = 0;
        std::vector<uint8_t> data;
    };

    CScriptedKora2Dcs();

    bool ExecuteCommand(CCommandRoot* command, uint32_t handle, uintptr_t transactionHandle) override;
    // The handle's layer-3 settings: one-byte values by name ("NodeId" 5 to begin with).
    bool GetLayerParameter(int layer, uint32_t handle, const CStdStr& name, void* buffer, uint32_t size,
                           CErrorInfo* errorInfo) override;
    bool SetLayerParameter(int layer, uint32_t handle, const CStdStr& name, const void* data, uint32_t size,
                           CErrorInfo* errorInfo) override;


    // Runs for every command before it is answered, outside the layer's own lock, so that a test
    // can hold a command there while another thread uses the layer.
    std::function<void(const SCall& call)> m_beforeAnswer;
    std::deque<SSegmentAnswer> m_segmentAnswers;
    // Bytes the next segmented writes take, one per segment (none left: all offered).
    std::deque<uint32_t> m_segmentAcceptCounts;
    uint32_t m_readSegmentSize = 59;
    // The most bytes one serial object exchange moves, and the counts the next serial object
    // answers claim instead (none left: what was moved), one per answer.
    uint32_t m_objectSegmentSize = 64;
    std::deque<uint32_t> m_objectCounts;
    // Frames ReadLSSFrame answers in turn (none left: no answer).
    std::deque<std::vector<uint8_t>> m_lssAnswers;
    std::map<CStdStr, uint8_t> m_layerSettings = {{"NodeId", 5}};

private:
    bool IsObjectWrite(uint32_t commandId) const override;
    bool Dispatch(CCommandRoot& command, const SCall& call);
    bool ReadObject(CCommandRoot& command, const SCall& call);
    bool WriteObject(CCommandRoot& command, const SCall& call);
    bool SegmentedRead(CCommandRoot& command, const SCall& call);
    bool SegmentedWrite(CCommandRoot& command, const SCall& call);
    bool ReadODObject(CCommandRoot& command, const SCall& call, bool first);
    bool WriteODObject(CCommandRoot& command, const SCall& call, bool first);
    // The error of the way for the object (0 when the way serves it).
    uint32_t WayError(const SCall& call, bool objectWay) const;
};
