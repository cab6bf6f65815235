/*
 * Moves bytes through two prebuilt interface commands. A transfer resets its command, loads the
 * inputs, runs it through the interface manager, then reads the return parameter and the error
 * info back out of the same command object. That object therefore carries state from one step to
 * the next, and nothing here locks it, so transfers on one pair must not overlap. The layer
 * settings are handed down separately, before the transfers that should run under them.
 */
#include "protocol/InterfaceCommandPair.h"

#include "core/command/LayerParameterStack.h"
#include "core/log/CommunicationLevel.h"
#include "interface/InterfaceManager.h"

#include <algorithm>

namespace
{
constexpr int kProtocolLogLayerType = 2;
// The input of the byte transports' read commands that lets a read end once that many bytes came.
constexpr int kReadAtLeast = 1;
}

// Takes ownership of both commands, which must not be null because the transfers use them
// unchecked. The trace name is kept as a pointer, not copied, so its text must outlive the pair.
CInterfaceCommandPair::CInterfaceCommandPair(std::unique_ptr<CCommandRoot> writeCommand,
                                             std::unique_ptr<CCommandRoot> readCommand, const char* traceName,
                                             int traceType)
    : m_writeCommand(std::move(writeCommand)),
      m_readCommand(std::move(readCommand)),
      m_traceName(traceName),
      m_traceType(traceType)
{
}

CInterfaceCommandPair::~CInterfaceCommandPair()
{
    // Deletes the commands while m_handedDown still exists; as the member declared later, it would
    // otherwise be destroyed before them.
    m_readCommand.reset();
    m_writeCommand.reset();
}

bool CInterfaceCommandPair::SetLayerParameterStack(CCommandRoot* command)
{
    return m_handedDown.HandDown(command, {m_writeCommand.get(), m_readCommand.get()}) != 0;
}

bool CInterfaceCommandPair::MakeInterfaceStack(const CCommandRoot* command, CLayerParameterStack& stack)
{
    if (command == nullptr || command->GetLayerParameterStack() == nullptr)
    {
        return false;
    }
    // The interface commands see the settings of the layers above the protocol layer only.
    CHandedDownStack::Copy(*command->GetLayerParameterStack(), Layer::Protocol, stack);
    return true;
}

bool CInterfaceCommandPair::WriteData(CInterfaceManager* interfaceManager, uint32_t interfaceHandle,
                                      uintptr_t transactionHandle, const uint8_t* bytes, uint32_t count,
                                      uint32_t* written, CErrorInfo* errorInfo)
{
    if (interfaceManager == nullptr)
    {
        // Leaves written and errorInfo untouched, so the caller must not read them after this
        // exit.
        return false;
    }
    Trace("%s:: I_WriteData bytes to write = %d", static_cast<int>(count));
    m_writeCommand->ResetStatus();
    m_writeCommand->SetParameterData(0, bytes, count);
    const bool result = interfaceManager->ExecuteCommand(m_writeCommand.get(), interfaceHandle, transactionHandle);
    // Stays 0 when the command has no return value to give, so written is defined after a failed
    // run too.
    uint32_t moved = 0;
    m_writeCommand->GetReturnParameterData(0, &moved, sizeof(moved));
    if (written != nullptr)
    {
        *written = moved;
    }
    Trace("%s:: I_WriteData bytes written = %d, bytes to write = %d", static_cast<int>(moved),
          static_cast<int>(count));
    m_writeCommand->GetErrorInfo(errorInfo);
    return result;
}

bool CInterfaceCommandPair::ReadData(CInterfaceManager* interfaceManager, uint32_t interfaceHandle,
                                     uintptr_t transactionHandle, uint8_t* buffer, uint32_t minimum,
                                     uint32_t maximum, uint32_t* read, CErrorInfo* errorInfo)
{
    if (interfaceManager == nullptr)
    {
        return false;
    }
    Trace("%s:: I_ReadData bytes to read = %d", static_cast<int>(minimum));
    m_readCommand->ResetStatus();
    // A read command without the "at least" input reads exactly the minimum.
    const uint32_t count =
        m_readCommand->SetParameterData(kReadAtLeast, &minimum, sizeof(minimum)) ? maximum : minimum;
    m_readCommand->SetParameterData(0, &count, sizeof(count));
    const bool result = interfaceManager->ExecuteCommand(m_readCommand.get(), interfaceHandle, transactionHandle);
    const CReturnParameter* data = m_readCommand->GetParameterInfo()->FindReturnParameter(0);
    // Capped at the requested count, so a longer return value cannot overrun the buffer, which
    // must have room for that count. Without a buffer the result is 0, whatever arrived.
    const uint32_t delivered =
        buffer != nullptr && data != nullptr ? std::min(count, data->GetValueLength()) : 0;
    if (delivered > 0)
    {
        std::copy_n(data->GetValueData(), delivered, buffer);
    }
    if (read != nullptr)
    {
        *read = delivered;
    }
    Trace("%s:: I_ReadData bytes read = %d, to read = %d", static_cast<int>(delivered), static_cast<int>(minimum));
    // Fetched after a failed run as well, since the result alone does not tell the reason.
    m_readCommand->GetErrorInfo(errorInfo);
    return result;
}

void CInterfaceCommandPair::WriteTrace(const char* format, int first, int second) const
{
    // The level is checked before the text is formatted, so a disabled message type costs no
    // string. A format with a single number simply ignores the second argument.
    const CCommunicationMessageLevel& level = GetCommunicationLevel(kProtocolLogLayerType);
    if (IsLogEnabled(m_traceType, level))
    {
        CStdStr text;
        Log(m_traceType, level, text.Format(format, m_traceName, first, second));
    }
}
