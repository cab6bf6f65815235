#include "protocol/InterfaceCommandPair.h"

#include "core/command/LayerParameterStack.h"
#include "core/log/Log.h"
#include "interface/InterfaceManager.h"

#include <algorithm>
#include <vector>

namespace
{
constexpr int kProtocolLogLayerType = 2;
}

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
    m_readCommand.reset();
    m_writeCommand.reset();
}

bool CInterfaceCommandPair::SetLayerParameterStack(CCommandRoot* command)
{
    if (command == nullptr || command->GetLayerParameterStack() == nullptr)
    {
        return false;
    }
    const CLayerParameterStack& source = *command->GetLayerParameterStack();
    CLayerParameterStack stack;
    stack.SetLockOwner(source.GetLockOwner());
    // The interface commands see the settings of the layers above the protocol layer only.
    const size_t first = !source.IsEmpty() && source.GetSet(0)->GetLayer() == Layer::Protocol ? 1 : 0;
    for (size_t position = first; position < source.GetSetCount(); ++position)
    {
        auto set = std::make_unique<CLayerParameterSet>();
        set->AssignLayerSet(*source.GetSet(position));
        stack.AddLayerParameterSet(std::move(set));
    }
    m_writeCommand->SetLayerParameterStack(stack);
    m_readCommand->SetLayerParameterStack(stack);
    return true;
}

bool CInterfaceCommandPair::WriteData(CInterfaceManager* interfaceManager, uint32_t interfaceHandle,
                                      uintptr_t transactionHandle, const uint8_t* bytes, uint32_t count,
                                      uint32_t* written, CErrorInfo* errorInfo)
{
    if (interfaceManager == nullptr)
    {
        return false;
    }
    Trace("%s:: I_WriteData bytes to write = %d", static_cast<int>(count));
    m_writeCommand->ResetStatus();
    m_writeCommand->SetParameterData(0, bytes, count);
    const bool result = interfaceManager->ExecuteCommand(m_writeCommand.get(), interfaceHandle, transactionHandle);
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
                                     uintptr_t transactionHandle, uint8_t* buffer, uint32_t count, uint32_t* read,
                                     CErrorInfo* errorInfo)
{
    if (interfaceManager == nullptr)
    {
        return false;
    }
    Trace("%s:: I_ReadData bytes to read = %d", static_cast<int>(count));
    m_readCommand->ResetStatus();
    m_readCommand->SetParameterData(0, &count, sizeof(count));
    const bool result = interfaceManager->ExecuteCommand(m_readCommand.get(), interfaceHandle, transactionHandle);
    const uint32_t delivered = std::min(count, m_readCommand->GetReturnParameterLength(0));
    if (delivered > 0 && buffer != nullptr)
    {
        std::vector<uint8_t> data(m_readCommand->GetReturnParameterLength(0));
        m_readCommand->GetReturnParameterData(0, data.data(), static_cast<uint32_t>(data.size()));
        std::copy_n(data.begin(), delivered, buffer);
    }
    if (read != nullptr)
    {
        *read = buffer != nullptr ? delivered : 0;
    }
    Trace("%s:: I_ReadData bytes read = %d, to read = %d", static_cast<int>(delivered), static_cast<int>(count));
    m_readCommand->GetErrorInfo(errorInfo);
    return result;
}

void CInterfaceCommandPair::Trace(const char* format, int first, int second) const
{
    if (m_traceName == nullptr)
    {
        return;
    }
    const CCommunicationMessageLevel level(kProtocolLogLayerType);
    if (IsLogEnabled(m_traceType, level))
    {
        CStdStr text;
        Log(m_traceType, level, text.Format(format, m_traceName, first, second));
    }
}
