// A protocol stack layer for the serial device gateways' tests: it records each protocol-stack
// command a gateway runs (ZeltoSerialV2, ZeltoSerialV1 or InfoteamSerial, by command id) and
// answers the commands that expect an answer from a script.
#pragma once

#include "core/layer/LayerManagerBase.h"

#include <cstdint>
#include <deque>
#include <initializer_list>
#include <vector>

using Bytes = std::vector<uint8_t>;

// What the gateway sent in one protocol-stack command.
struct SSent
{
    uint32_t commandId = 0;
    uint8_t opCode = 0;
    Bytes data;
    uint8_t keepLock = 0;
    uint32_t lockOwner = 0;
    std::vector<int> setLayers;
    // InfoteamSerial chunks only.
    uint32_t packageSize = 0;
    uint16_t chunkSize = 0;
    uint8_t lastChunkFlag = 0;
    uint8_t packageType = 0;
};

// One scripted answer: success with the answer data, or a failure with an error code (0: the
// layer below says nothing).
struct SAnswer
{
    bool ok = true;
    Bytes data;
    uint32_t errorCode = 0;
};

class CScriptedSerialLayer : public CLayerManagerBase
{
public:
    static constexpr uint32_t kPsHandle = 0x20001;
    static constexpr uint32_t kV2Process = 0x30001;
    static constexpr uint32_t kV2Abort = 0x30002;
    static constexpr uint32_t kV1Process = 0x10001;
    static constexpr uint32_t kV1SendFrame = 0x10002;
    static constexpr uint32_t kV1Abort = 0x10003;
    static constexpr uint32_t kInfoteamChunk = 0x20001;
    static constexpr uint32_t kInfoteamProcess = 0x20002;
    static constexpr uint32_t kInfoteamAbort = 0x20003;

    CScriptedSerialLayer();

    bool ExecuteCommand(CCommandRoot* command, uint32_t handle, uintptr_t transactionHandle) override;

    // The commands that released the stack's kept locks.
    size_t AbortsSent() const;
    // The last command that went to the device (aborts left out).
    const SSent& LastRequest() const;

    std::deque<SAnswer> m_answers;
    std::vector<SSent> m_sent;
};

Bytes Le32(uint32_t value);
Bytes Concat(std::initializer_list<Bytes> parts);
