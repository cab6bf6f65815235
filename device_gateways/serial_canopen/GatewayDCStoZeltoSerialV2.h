// CGatewayDCStoZeltoSerialV2: the base of the device gateways onto the ZeltoSerialV2 stack. It
// owns the two protocol-stack commands every such gateway runs: the process command ("Zelto
// Serial V2 Protocol", one request frame and its answer) and the abort command ("Zelto Serial V2
// Abort Protocol", which releases the locks a segmented transfer keeps in the stack), and runs
// one request through the process command. An answer of the wrong size fails with 0x34000004
// "Bad data size received".
#pragma once

#include "device_gateways/serial_canopen/GatewayDCStoSerial.h"
#include "protocol/Command_PS_ZeltoSerialV2.h"

#include <cstdint>
#include <span>
#include <vector>

class CGatewayDCStoZeltoSerialV2 : public CGatewayDCStoSerial
{
public:
    // Whether the gateway logs each request and answer at Debug level.
    enum class ELogging
    {
        Logged,
        Quiet
    };

    CGatewayDCStoZeltoSerialV2(const char* className, const char* producerName, ELogging logging);
    ~CGatewayDCStoZeltoSerialV2() override;

    // Sends the opcode and the request with the keep-lock flag (1 keeps the stack's locks for the
    // command's owner after the answer, 0 releases them) and answers the answer's data. The
    // result is the protocol-stack command's; its error, or none, is copied into the error info.
    bool ProcessProtocol(CLayerManagerBase* lowerLayer, uint32_t lowerLayerHandle, uintptr_t transactionHandle,
                         uint8_t opCode, std::span<const uint8_t> request, uint8_t keepLock,
                         std::vector<uint8_t>& answer, CErrorInfo& errorInfo);

protected:
    bool Exchange(const STarget& target, uint8_t opCode, std::span<const uint8_t> request, uint8_t keepLock,
                  std::vector<uint8_t>& answer, CErrorInfo& errorInfo) override;

private:
    ELogging m_logging;
    CCommand_PS_ZeltoSerialV2* m_processCommand = nullptr;
};
