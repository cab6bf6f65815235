// CInterfaceCommandPair: the write and the read interface command through which a
// transport-bound protocol gateway moves its bytes (for example "RS232 WriteData" and "RS232
// ReadData"). Both are built once and reused for every transfer, under the gateway lock; they
// run under the lock owner and with the layer settings of the protocol-stack command they serve.
#pragma once

#include "core/command/CommandRoot.h"
#include "core/command/HandedDownStack.h"
#include "core/error/ErrorInfo.h"
#include "core/log/Log.h"

#include <cstdint>
#include <memory>

class CInterfaceManager;

class CInterfaceCommandPair
{
public:
    // With a trace name, every transfer writes its "<name>:: I_WriteData ..." and "<name>::
    // I_ReadData ..." lines at that message type and the protocol stack's level.
    CInterfaceCommandPair(std::unique_ptr<CCommandRoot> writeCommand, std::unique_ptr<CCommandRoot> readCommand,
                          const char* traceName = nullptr, int traceType = 0);
    ~CInterfaceCommandPair();
    CInterfaceCommandPair(const CInterfaceCommandPair&) = delete;
    CInterfaceCommandPair& operator=(const CInterfaceCommandPair&) = delete;

    // Gives both commands the command's layer parameter stack and lock owner, without the
    // protocol layer's own set when that comes first (again only when it changed). False without
    // a command or stack.
    bool SetLayerParameterStack(CCommandRoot* command);
    // That stack for the command: its lock owner and its sets without a leading protocol-layer
    // set. False (stack unchanged) without a command or stack.
    static bool MakeInterfaceStack(const CCommandRoot* command, CLayerParameterStack& stack);
    // Sends the bytes; the count the port took goes to written. The interface command's outcome
    // goes into the error info.
    bool WriteData(CInterfaceManager* interfaceManager, uint32_t interfaceHandle, uintptr_t transactionHandle,
                   const uint8_t* bytes, uint32_t count, uint32_t* written, CErrorInfo* errorInfo);
    // Reads at least minimum and up to maximum bytes into the buffer, in one interface read when
    // they are there; read is the number delivered, also when the read failed.
    bool ReadData(CInterfaceManager* interfaceManager, uint32_t interfaceHandle, uintptr_t transactionHandle,
                  uint8_t* buffer, uint32_t minimum, uint32_t maximum, uint32_t* read, CErrorInfo* errorInfo);

private:
    // Without a trace name, or while the log passes nothing, a transfer spends no more on its
    // lines than this check.
    void Trace(const char* format, int first, int second = 0) const
    {
        if (m_traceName != nullptr && g_processLogMayPass.load(std::memory_order_relaxed))
        {
            WriteTrace(format, first, second);
        }
    }
    void WriteTrace(const char* format, int first, int second) const;

    std::unique_ptr<CCommandRoot> m_writeCommand;
    std::unique_ptr<CCommandRoot> m_readCommand;
    CHandedDownStack m_handedDown{Layer::Protocol};
    const char* m_traceName;
    int m_traceType;
};
