// CGatewayZeltoSerialV2ToI: carries the command "Zelto Serial V2 Protocol" over a byte transport:
// builds the request frame, writes it, reads and checks one answer frame (destuffing, restart on
// 0x90 0x02, CRC) and returns the answer's fields. The leaves supply the transport (I_WriteData,
// I_ReadData) over their interface commands.
#pragma once

#include "protocol/GatewayPStoI.h"
#include "protocol/ZeltoSerialV2Frame.h"

#include <cstdint>
#include <vector>

class CGatewayZeltoSerialV2ToI : public CGatewayPStoI
{
public:
    // One answer frame.
    struct SAnswer
    {
        uint8_t opCode = 0;
        uint8_t len = 0;
        std::vector<uint8_t> data;
        uint16_t crc = 0;
    };

    int ProcessCommand(CCommandRoot* command, CLayerManagerBase* lowerLayer, uint32_t lowerLayerHandle,
                       uintptr_t transactionHandle) override;

    // One request and its answer; the gateway lock stays held when "KeepLock" is set.
    virtual bool ProcessProtocol(CCommandRoot* command, CInterfaceManager* interfaceManager,
                                 uint32_t interfaceHandle, uintptr_t transactionHandle);
    virtual bool AbortProtocol(CCommandRoot* command);

    // Reads one answer frame within the time-out (milliseconds, from the start of the call, checked
    // before every read of the interface; 0 fails before anything is read). An answer with Len 0
    // carries expectedDataSize data bytes.
    bool ReceiveFrame(CInterfaceManager* interfaceManager, uint32_t interfaceHandle, uintptr_t transactionHandle,
                      uint32_t expectedDataSize, SAnswer& answer, uint32_t timeout, CErrorInfo* errorInfo);
    // The next received byte; when none is left, one interface read of exactly requestCount bytes,
    // true only when all of them came (the bytes that did come are delivered by the next calls).
    bool ReadBufferedByte(CInterfaceManager* interfaceManager, uint32_t interfaceHandle, uintptr_t transactionHandle,
                          uint8_t* byte, uint32_t requestCount);

    virtual bool I_ReadData(CInterfaceManager* interfaceManager, uint32_t interfaceHandle,
                            uintptr_t transactionHandle, uint8_t* buffer, uint32_t count, uint32_t* read,
                            CErrorInfo* errorInfo) = 0;
    virtual bool I_WriteData(CInterfaceManager* interfaceManager, uint32_t interfaceHandle,
                             uintptr_t transactionHandle, const uint8_t* bytes, uint32_t count, uint32_t* written,
                             CErrorInfo* errorInfo) = 0;

protected:
    // The inputs of a request and what the exchange sent.
    struct SRequest
    {
        uint8_t opCode = 0;
        uint8_t len = 0;
        std::vector<uint8_t> data;
        uint16_t crc = 0;
        uint8_t keepLock = 0;
        uint32_t expectedDataSize = 0;
        bool built = false;
    };

    static SRequest ReadRequest(const CCommandRoot& command);
    // Resets the port, builds the send frame and writes it. Data longer than one frame describes
    // is refused with 0x1000000C before anything is sent.
    bool WriteRequest(SRequest& request, CInterfaceManager* interfaceManager, uint32_t interfaceHandle,
                      uintptr_t transactionHandle, CErrorInfo* errorInfo);
    // The write-back of what was sent and the returns of the answer (zeroed without one).
    static void WriteResults(CCommandRoot& command, const SRequest& request, const SAnswer* answer);

    CZeltoSerialV2Frame m_sendFrame;
    CZeltoSerialV2Frame m_receiveFrame;
    std::vector<uint8_t> m_receiveBuffer;
    uint32_t m_receivePosition = 0;
};
