// A device command set layer for the Torv and Brel gateway tests: it answers the pre-built Torv
// DCS commands (and the Brel ones, which have the same places and layout) from an object
// dictionary in memory, keeps a journal of every command it runs, and lets a test script what a
// device or transport shows: a segmented-only object, wrong segment counts, partial acceptance,
// refused writes, a statusword that follows the controlword, time passing per exchange.
#pragma once

#include "core/command/CommandRoot.h"
#include "core/platform/DvxClock.h"
#include "device/DeviceCommandSetManager.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

class CScriptedTorvDcs : public CDeviceCommandSetManager
{
public:
    static constexpr uint32_t kHandle = 0x30001;
    static constexpr uint32_t kReadObject = 0x80010;
    static constexpr uint32_t kInitiateSegmentedRead = 0x80011;
    static constexpr uint32_t kSegmentedRead = 0x80012;
    static constexpr uint32_t kWriteObject = 0x80013;
    static constexpr uint32_t kInitiateSegmentedWrite = 0x80014;
    static constexpr uint32_t kSegmentedWrite = 0x80015;
    static constexpr uint32_t kAbortTransfer = 0x80016;
    static constexpr uint32_t kSendNmtService = 0x80020;

    struct SObject
    {
        std::vector<uint8_t> value;
        // The code an expedited read answers (0: none); an object longer than 4 bytes always
        // answers 0x10000023.
        uint32_t readError = 0;
        uint32_t writeError = 0;
        // Values a write refuses with writeError (none listed: every value when writeError is set).
        std::vector<uint32_t> refusedValues;
    };

    // One command as it ran.
    struct SCall
    {
        uint32_t commandId = 0;
        uint16_t index = 0;
        uint8_t subIndex = 0;
        uint8_t controlByte = 0;
        uint32_t size = 0;
        std::vector<uint8_t> data;
        // The protocol-stack time-out in force when it ran, and the lock owner it carried.
        uint32_t stackTimeout = 0;
        uint32_t lockOwner = 0;
        std::thread::id thread;
    };

    // What a segmented read answers in place of the object's bytes.
    struct SSegmentAnswer
    {
        uint32_t dataRead = 0;
        std::vector<uint8_t> data;
        bool last = false;
    };

    CScriptedTorvDcs();

    bool ExecuteCommand(CCommandRoot* command, uint32_t handle, uintptr_t transactionHandle) override;
    bool GetProtocolStackName(uint32_t handle, CStdStr* name, CErrorInfo* errorInfo) override;
    bool GetInterfaceName(uint32_t handle, CStdStr* name, CErrorInfo* errorInfo) override;
    bool GetProtocolStackSettings(uint32_t handle, uint32_t* baudrate, uint32_t* timeout,
                                  CErrorInfo* errorInfo) override;
    bool SetProtocolStackSettings(uint32_t handle, uint32_t baudrate, uint32_t timeout, bool changeOnly,
                                  CErrorInfo* errorInfo) override;

    void SetObject(uint16_t index, uint8_t subIndex, std::vector<uint8_t> value);
    template <class TValue>
    void SetValue(uint16_t index, uint8_t subIndex, TValue value)
    {
        std::vector<uint8_t> bytes(sizeof(TValue));
        for (size_t position = 0; position < sizeof(TValue); ++position)
        {
            bytes[position] = static_cast<uint8_t>(static_cast<uint64_t>(value) >> (8 * position));
        }
        SetObject(index, subIndex, bytes);
    }
    SObject& Object(uint16_t index, uint8_t subIndex);
    uint32_t ValueOf(uint16_t index, uint8_t subIndex) const;

    std::vector<SCall> Calls() const;
    std::vector<SCall> CallsOf(uint32_t commandId) const;
    // The expedited writes in order: (index << 8 | subindex, value little-endian).
    std::vector<std::pair<uint32_t, uint32_t>> Writes() const;
    void ClearCalls();

    // Runs first for every command; answering true means it answered the command.
    std::function<bool(CCommandRoot& command)> m_intercept;
    // After a controlword write, the statusword the device then shows (false: unchanged).
    std::function<bool(uint16_t controlword, uint16_t& statusword)> m_controlwordEffect;
    std::deque<SSegmentAnswer> m_segmentAnswers;
    // Bytes the next segmented writes accept, one per segment (none left: all offered).
    std::deque<uint32_t> m_segmentAcceptCounts;
    // Bytes the initiate answer of a segmented read carries, and the size of each later segment.
    uint32_t m_initiateReadBytes = 4;
    uint32_t m_readSegmentSize = 7;
    // The manual clock moves this far on every command (0: not at all).
    CDvxManualClock* m_clock = nullptr;
    uint32_t m_millisecondsPerCommand = 0;
    CStdStr m_stackName = "ZELTO SERIAL V2";
    CStdStr m_interfaceName = "RS232";
    uint32_t m_baudrate = 115200;
    uint32_t m_timeout = 500;

private:
    bool Dispatch(CCommandRoot& command, const SCall& call);
    bool Answer(CCommandRoot& command, bool ok, uint32_t code);
    bool ReadObject(CCommandRoot& command, const SCall& call);
    bool InitiateSegmentedRead(CCommandRoot& command, const SCall& call);
    bool SegmentedRead(CCommandRoot& command, const SCall& call);
    bool WriteObject(CCommandRoot& command, const SCall& call);
    bool SegmentedWrite(CCommandRoot& command, const SCall& call);
    void Store(uint16_t index, uint8_t subIndex, const std::vector<uint8_t>& value);

    mutable std::recursive_mutex m_mutex;
    std::map<uint32_t, SObject> m_objects;
    std::vector<SCall> m_calls;
    uint32_t m_transferKey = 0;
    uint32_t m_transferPosition = 0;
    uint32_t m_transferSize = 0;
    std::vector<uint8_t> m_transferData;
    uint8_t m_toggle = 0;
    bool m_transferOpen = false;
};
