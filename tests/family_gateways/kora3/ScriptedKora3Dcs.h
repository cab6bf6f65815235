// A device command set layer for the Kora3 and Soriv gateway tests: it answers the pre-built DCS
// commands of either family (the same commands under ids 0x5xxxx and 0x6xxxx) from an object dictionary, ESC registers and an SII EEPROM in memory, keeps a journal
// of every command it runs, and lets a test script what a device or transport shows: segment
// sizes and counts, refused writes, a statusword that follows the controlword, time passing per
// exchange.
#pragma once

#include "core/command/CommandRoot.h"
#include "core/platform/DvxClock.h"
#include "device/DeviceCommandSetManager.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <vector>

class CScriptedKora3Dcs : public CDeviceCommandSetManager
{
public:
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

    struct SObject
    {
        std::vector<uint8_t> value;
        uint32_t readError = 0;
        uint32_t writeError = 0;
        // Values a write refuses with writeError (none listed: every value when writeError is set).
        std::vector<uint32_t> refusedValues;
    };

    // One command as it ran: index and subindex (or register address), the sizes and data the
    // host sent, and whether its device settings held "StationId".
    struct SCall
    {
        uint32_t commandId = 0;
        uint16_t index = 0;
        uint8_t subIndex = 0;
        uint32_t size = 0;
        uint32_t completeSize = 0;
        bool toggle = false;
        bool moreSegments = false;
        bool completeAccess = false;
        std::vector<uint8_t> data;
        uint32_t stackTimeout = 0;
        bool hasStationId = false;
        uint64_t atMilliseconds = 0;
    };

    // What a segment read answers in place of the object's bytes.
    struct SSegmentAnswer
    {
        uint32_t dataRead = 0;
        std::vector<uint8_t> data;
        bool moreSegments = false;
    };

    CScriptedKora3Dcs();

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

    std::vector<SCall> Calls() const { return m_calls; }
    // The calls of the command, in either family.
    std::vector<SCall> CallsOf(uint32_t commandId) const;
    // The expedited writes in order: (index << 8 | subindex, value little-endian).
    std::vector<std::pair<uint32_t, uint32_t>> Writes() const;
    // The expedited reads in order: index << 8 | subindex.
    std::vector<uint32_t> Reads() const;
    void ClearCalls() { m_calls.clear(); }

    // Runs first for every command; answering true means it answered the command.
    std::function<bool(CCommandRoot& command, const SCall& call)> m_intercept;
    // After a controlword write, the statusword the device then shows (false: unchanged).
    std::function<bool(uint16_t controlword, uint16_t& statusword)> m_controlwordEffect;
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
    // The manual clock moves this far on every command (0: not at all).
    CDvxManualClock* m_clock = nullptr;
    uint32_t m_millisecondsPerCommand = 0;
    CStdStr m_stackName = "ZELTO SERIAL V2";
    CStdStr m_interfaceName = "RS232";
    uint32_t m_baudrate = 115200;
    uint32_t m_timeout = 500;
    bool m_settingsReadable = true;

private:
    bool Dispatch(CCommandRoot& command, const SCall& call);
    bool ReadObject(CCommandRoot& command, const SCall& call);
    bool WriteObject(CCommandRoot& command, const SCall& call);
    bool InitiateSegmentedRead(CCommandRoot& command, const SCall& call);
    bool SegmentRead(CCommandRoot& command, const SCall& call);
    bool InitiateSegmentedWrite(CCommandRoot& command, const SCall& call);
    bool SegmentWrite(CCommandRoot& command, const SCall& call);
    bool ReadRegister(CCommandRoot& command, const SCall& call);
    bool WriteRegister(CCommandRoot& command, const SCall& call);
    void Store(uint16_t index, uint8_t subIndex, const std::vector<uint8_t>& value);

    std::map<uint32_t, SObject> m_objects;
    std::vector<SCall> m_calls;
    uint32_t m_transferKey = 0;
    uint32_t m_transferPosition = 0;
    uint32_t m_transferSize = 0;
    std::vector<uint8_t> m_transferData;
    uint32_t m_siiAddress = 0;
};
