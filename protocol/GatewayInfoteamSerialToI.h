// CGatewayInfoteamSerialToI: carries the InfoteamSerial commands over a byte transport. A request
// is one chunk, which the device confirms with one reply byte (0xF0 accepted, 0x0F send again,
// anything else rejected); an answer is a length, a checksum and the data, which the gateway
// confirms the same way. The leaves supply the transport.
#pragma once

#include "protocol/GatewayPStoI.h"
#include "protocol/InfoteamSerialFrame.h"

#include <cstdint>
#include <vector>

class CGatewayInfoteamSerialToI : public CGatewayPStoI
{
public:
    static constexpr uint8_t kAccepted = 0xF0;
    static constexpr uint8_t kRepeat = 0x0F;
    // The most data bytes one chunk carries; its declared ChunkSize must not say more either.
    static constexpr uint32_t kMaxChunkSize = 132;
    // A chunk answered "send again" goes out at most this often.
    static constexpr int kMaxSends = 3;
    // The largest answer of the typed exchange.
    static constexpr uint32_t kMaxTypedAnswerLength = 256;
    // The largest answer of every other exchange: the checksum and data of it fit one 64 KiB read.
    static constexpr uint32_t kMaxAnswerLength = 0x10000 - 4;

    // One answer.
    struct SAnswer
    {
        uint32_t length = 0;
        uint32_t checksum = 0;
        std::vector<uint8_t> data;
    };

    int ProcessCommand(CCommandRoot* command, CLayerManagerBase* lowerLayer, uint32_t lowerLayerHandle,
                       uintptr_t transactionHandle) override;

    // Sends one chunk (at most kMaxSends times while the device asks for it again); the checksum
    // it carries goes to checksum. Chunks of no data or of more than kMaxChunkSize bytes (or
    // declared so) are refused before anything is sent.
    bool TransmitChunk(CInterfaceManager* interfaceManager, uint32_t interfaceHandle, uintptr_t transactionHandle,
                       uint32_t packageSize, uint16_t chunkSize, uint8_t lastChunkFlag, uint32_t* checksum,
                       const std::vector<uint8_t>& data, CErrorInfo* errorInfo);
    // Waits for an answer's length within the time-out (milliseconds; 0 allows one read), refuses
    // a length above maxLength (and above kMaxAnswerLength) without reading or replying further,
    // reads checksum and data and confirms them.
    bool ReceiveAnswer(CInterfaceManager* interfaceManager, uint32_t interfaceHandle, uintptr_t transactionHandle,
                       uint32_t maxLength, SAnswer& answer, uint32_t timeout, CErrorInfo* errorInfo);

    // Reads at least minimum and up to maximum bytes (one interface read when they are there).
    virtual bool I_ReadData(CInterfaceManager* interfaceManager, uint32_t interfaceHandle,
                            uintptr_t transactionHandle, uint8_t* buffer, uint32_t minimum, uint32_t maximum,
                            uint32_t* read, CErrorInfo* errorInfo) = 0;
    virtual bool I_WriteData(CInterfaceManager* interfaceManager, uint32_t interfaceHandle,
                             uintptr_t transactionHandle, const uint8_t* bytes, uint32_t count, uint32_t* written,
                             CErrorInfo* errorInfo) = 0;

private:
    // What one command id does: send a chunk, receive an answer, and whether it is the typed form.
    struct SExchange
    {
        bool sendsChunk;
        bool receivesAnswer;
        bool typed;
        uint32_t maxAnswerLength;
    };

    // The handlers of 0x00020001, 0x00020002, 0x00020004 and 0x00020005.
    bool RunExchange(CCommandRoot* command, CInterfaceManager* interfaceManager, uint32_t interfaceHandle,
                     uintptr_t transactionHandle, const SExchange& exchange);
    bool WriteReply(CInterfaceManager* interfaceManager, uint32_t interfaceHandle, uintptr_t transactionHandle,
                    uint8_t reply, CErrorInfo* errorInfo);

    CInfoteamSerialSendingFrame m_sendingFrame;
    CInfoteamSerialReceivingFrame m_receivingFrame;
};
