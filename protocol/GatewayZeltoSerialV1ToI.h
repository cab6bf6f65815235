// CGatewayZeltoSerialV1ToI: carries the ZeltoSerialV1 commands over a byte transport. Every step
// of a frame is confirmed by one acknowledge byte ('O' accepts, 'F' rejects): the request goes
// out as OpCode, then the rest, each acknowledged by the device; the answer comes in as OpCode,
// Len-1, then data and CRC, acknowledged by the gateway. The leaves supply the transport.
#pragma once

#include "protocol/GatewayPStoI.h"
#include "protocol/ZeltoSerialV1Frame.h"

#include <cstdint>
#include <vector>

class CGatewayZeltoSerialV1ToI : public CGatewayPStoI
{
public:
    static constexpr uint8_t kAccept = 'O';
    static constexpr uint8_t kReject = 'F';

    // One answer frame.
    struct SAnswer
    {
        uint8_t opCode = 0;
        uint8_t lenMinusOne = 0;
        std::vector<uint8_t> data;
        uint16_t crc = 0;
    };

    int ProcessCommand(CCommandRoot* command, CLayerManagerBase* lowerLayer, uint32_t lowerLayerHandle,
                       uintptr_t transactionHandle) override;

    // A request and its answer; the gateway lock stays held when "KeepLock" is set.
    virtual bool ProcessProtocol(CCommandRoot* command, CInterfaceManager* interfaceManager,
                                 uint32_t interfaceHandle, uintptr_t transactionHandle);
    // A request without answer; the gateway lock is always released.
    virtual bool SendFrame(CCommandRoot* command, CInterfaceManager* interfaceManager, uint32_t interfaceHandle,
                           uintptr_t transactionHandle);
    virtual bool AbortProtocol(CCommandRoot* command);

    // Waits for the answer's OpCode within the time-out (milliseconds; 0 allows one read), then
    // reads and acknowledges the rest of the answer.
    bool ReceiveAnswer(CInterfaceManager* interfaceManager, uint32_t interfaceHandle, uintptr_t transactionHandle,
                       SAnswer& answer, uint32_t timeout, CErrorInfo* errorInfo);

    // Reads at least minimum and up to maximum bytes (one interface read when they are there).
    virtual bool I_ReadData(CInterfaceManager* interfaceManager, uint32_t interfaceHandle,
                            uintptr_t transactionHandle, uint8_t* buffer, uint32_t minimum, uint32_t maximum,
                            uint32_t* read, CErrorInfo* errorInfo) = 0;
    virtual bool I_WriteData(CInterfaceManager* interfaceManager, uint32_t interfaceHandle,
                             uintptr_t transactionHandle, const uint8_t* bytes, uint32_t count, uint32_t* written,
                             CErrorInfo* errorInfo) = 0;

private:
    bool RunRequest(CCommandRoot* command, CInterfaceManager* interfaceManager, uint32_t interfaceHandle,
                    uintptr_t transactionHandle, bool withAnswer);
    // The request's two steps, each acknowledged by the device. Data longer than one frame
    // describes is refused with 0x1000000C before anything is sent.
    bool SendRequest(uint8_t opCode, std::vector<uint8_t>& data, CInterfaceManager* interfaceManager,
                     uint32_t interfaceHandle, uintptr_t transactionHandle, CErrorInfo* errorInfo);
    // Writes all bytes: a failing call keeps the interface's error, another count is 0x10000001.
    bool WriteAll(CInterfaceManager* interfaceManager, uint32_t interfaceHandle, uintptr_t transactionHandle,
                  const uint8_t* bytes, uint32_t count, CErrorInfo* errorInfo);
    // Reads one byte: a failing call keeps the interface's error, no byte is 0x10000001.
    bool ReadByte(CInterfaceManager* interfaceManager, uint32_t interfaceHandle, uintptr_t transactionHandle,
                  uint8_t* byte, CErrorInfo* errorInfo);
    bool ReadAcknowledge(CInterfaceManager* interfaceManager, uint32_t interfaceHandle, uintptr_t transactionHandle,
                         CErrorInfo* errorInfo);

    CZeltoSerialV1Frame m_sendFrame;
    CZeltoSerialV1Frame m_receiveFrame;
};
