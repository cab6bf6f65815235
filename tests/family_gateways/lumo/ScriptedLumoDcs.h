// A device command set layer for the Lumo and Lumo2 gateway tests: it answers the pre-built
// device commands of both families from object dictionaries in memory, one per address (the
// port or network and the node), keeps a journal of every command, and lets a test script what a
// device shows: a statusword that follows the controlword, refused objects, odd segments, partial
// acceptance, silence, time passing per exchange.
#pragma once

#include "core/command/CommandRoot.h"
#include "tests/family_gateways/ScriptedDcsHandle.h"
#include "tests/family_gateways/ScriptedDcsWithJournal.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <tuple>
#include <vector>

class CScriptedLumoDcs : public CScriptedDcsWithJournal<CScriptedDcsHandle>
{
public:
    using SCall = SScriptedDcsCall;

    static constexpr uint32_t kHandle = 0x30001;
    // The code an expedited read of an object of more than 4 bytes answers; its data are the
    // object's length, and on Lumo2 it opens the segmented upload.
    static constexpr uint32_t kSegmentedTransferRequired = 0x0F00FFC2;
    static constexpr uint32_t kNoObject = 0x06020000;

    // Command ids as the low 16 bits name them in both families (0x1xxxx Lumo, 0x3xxxx Lumo2).
    enum ECommand : uint16_t
    {
        kSendNmtService = 0x000E,
        kReadObject = 0x0010,
        kWriteObject = 0x0011,
        kInitiateSegmentedRead = 0x0012,
        kInitiateSegmentedWrite = 0x0013,
        kSegmentRead = 0x0014,
        kSegmentWrite = 0x0015,
        kAbortTransfer = 0x0016,
        kSendCanFrame = 0x0020,
        kRequestCanFrame = 0x0021,
        kReadCanFrame = 0x0022,
        kSendLssFrame = 0x0030,
        kReadLssFrame = 0x0031,
    };

    struct SObject
    {
        std::vector<uint8_t> value;
        uint32_t readError = 0;
        uint32_t writeError = 0;
    };

    // What a segment read answers in place of the object's bytes.
    struct SSegmentAnswer
    {
        uint8_t length = 0;
        std::vector<uint8_t> data;
        bool last = false;
    };

    CScriptedLumoDcs();

    bool ExecuteCommand(CCommandRoot* command, uint32_t handle, uintptr_t transactionHandle) override;
    // Layer 3 of the handle from m_handleParameters (exact size); 0x1000000C for another.
    bool GetLayerParameter(int layer, uint32_t handle, const CStdStr& name, void* buffer, uint32_t size,
                           CErrorInfo* errorInfo) override;

    void SetObject(uint16_t address, uint16_t node, uint16_t index, uint8_t subIndex, std::vector<uint8_t> value);
    template <class TValue>
    void SetValue(uint16_t address, uint16_t node, uint16_t index, uint8_t subIndex, TValue value)
    {
        std::vector<uint8_t> bytes(sizeof(TValue));
        for (size_t position = 0; position < sizeof(TValue); ++position)
        {
            bytes[position] = static_cast<uint8_t>(static_cast<uint64_t>(value) >> (8 * position));
        }
        SetObject(address, node, index, subIndex, bytes);
    }
    SObject& Object(uint16_t address, uint16_t node, uint16_t index, uint8_t subIndex);
    std::vector<uint8_t> BytesOf(uint16_t address, uint16_t node, uint16_t index, uint8_t subIndex) const;
    uint32_t ValueOf(uint16_t address, uint16_t node, uint16_t index, uint8_t subIndex) const;

    // Runs first for every command; answering true means it answered the command.
    std::function<bool(CCommandRoot& command, const SCall& call)> m_intercept;
    std::deque<SSegmentAnswer> m_segmentAnswers;
    // Bytes the next Lumo2 segment writes accept, one per segment (none left: all offered).
    std::deque<uint32_t> m_segmentAcceptCounts;
    uint32_t m_readSegmentSize = 127;
    // Every command fails with this code (0: none).
    uint32_t m_silentCode = 0;
    std::map<CStdStr, std::vector<uint8_t>> m_handleParameters;

private:
    using Key = std::tuple<uint16_t, uint16_t, uint16_t, uint8_t>;
    // The calls whose low 16 id bits are the command; the writes are the expedited ones.
    bool SameCommand(uint32_t recorded, uint32_t asked) const override;
    bool IsObjectWrite(uint32_t commandId) const override;
    SCall Decode(const CCommandRoot& command) const;
    bool Dispatch(CCommandRoot& command, const SCall& call);
    bool ReadObject(CCommandRoot& command, const SCall& call, bool lumo2);
    bool SegmentRead(CCommandRoot& command, bool lumo2);
    bool SegmentWrite(CCommandRoot& command, const SCall& call, bool lumo2);
    void Store(const Key& key, const std::vector<uint8_t>& value);

    std::map<Key, SObject> m_objects;
    Key m_transferKey{};
    uint32_t m_transferPosition = 0;
    std::vector<uint8_t> m_transferData;
    bool m_transferOpen = false;
};
