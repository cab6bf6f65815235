// A CANopen protocol stack layer for the CANopen device gateways' tests: it
// records each CANopen protocol-stack command a gateway runs with its inputs,
// answers the SDO and read commands from a script (by default an expedited
// success that echoes the toggle) and holds the handle's transfer rate and
// time-out, recording the time-out each command ran with.
#pragma once

#include "protocol/ProtocolStackManager.h"

#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

using CanBytes = std::vector<uint8_t>;

struct SCanOpenSent
{
    uint32_t commandId = 0;
    uint32_t cobIdRequest = 0;
    uint32_t cobIdAnswer = 0;
    bool expedited = false;
    bool sizeIndicated = false;
    uint8_t nonValidNbOfBytes = 0;
    uint16_t index = 0;
    uint8_t subIndex = 0;
    CanBytes data;
    bool toggle = false;
    bool noMoreSegments = false;
    uint32_t abortCode = 0;
    uint16_t networkId = 0;
    uint8_t targetNodeId = 0;
    uint8_t commandSpecifier = 0;
    uint8_t nodeId = 0;
    uint32_t timeout = 0;
    uint32_t lockOwner = 0;
};

struct SCanOpenAnswer
{
    bool ok = true;
    uint32_t errorCode = 0;
    bool expedited = true;
    bool sizeIndicated = false;
    uint8_t nonValidNbOfBytes = 0;
    CanBytes data;
    // Unset: the request's toggle is echoed.
    std::optional<bool> toggle;
    bool noMoreSegments = false;
    uint32_t abortCode = 0;
};

class CScriptedCanOpenLayer : public CProtocolStackManager
{
public:
    static constexpr uint32_t kPsHandle = 0x20001;
    static constexpr uint32_t kBaudrate = 1000000;
    static constexpr uint32_t kTimeout = 500;

    CScriptedCanOpenLayer();

    bool ExecuteCommand(CCommandRoot* command, uint32_t handle, uintptr_t transactionHandle) override;
    bool GetProtocolStackSettings(uint32_t handle, uint32_t* baudrate, uint32_t* timeout,
                                  CErrorInfo* errorInfo) override;
    bool SetProtocolStackSettings(uint32_t handle, uint32_t baudrate, uint32_t timeout, bool changeOnly,
                                  CErrorInfo* errorInfo) override;

    // The commands sent with this id.
    std::vector<SCanOpenSent> SentOf(uint32_t commandId) const;

    std::deque<SCanOpenAnswer> m_answers;
    std::vector<SCanOpenSent> m_sent;
    uint32_t m_timeout = kTimeout;
};
