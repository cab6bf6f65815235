// CTransportBoundGateway: binds a protocol gateway (ZeltoSerialV1, ZeltoSerialV2, InfoteamSerial)
// to one byte transport. It owns the transport's write and read interface commands, moves the
// protocol's bytes through them, hands the protocol-stack command's layer settings and lock owner
// on to them, and stamps the leaf's error producer (layer 2).
#pragma once

#include "protocol/InterfaceCommandPair.h"

#include <cstdint>
#include <memory>

template <class TProtocolGateway>
class CTransportBoundGateway : public TProtocolGateway
{
public:
    // With a trace name, every transfer also writes its byte-count lines (InterfaceCommandPair).
    CTransportBoundGateway(std::unique_ptr<CCommandRoot> writeCommand, std::unique_ptr<CCommandRoot> readCommand,
                           const char* producerName, const char* traceName = nullptr, int traceType = 0)
        : m_transfer(std::move(writeCommand), std::move(readCommand), traceName, traceType),
          m_producerName(producerName)
    {
        this->StampProducer(m_producerName);
    }

    bool InitErrorHandling() override
    {
        this->StampProducer(m_producerName);
        return true;
    }

    int SetLayerParameterStack(CCommandRoot* command) override { return m_transfer.SetLayerParameterStack(command); }

    bool I_ReadData(CInterfaceManager* interfaceManager, uint32_t interfaceHandle, uintptr_t transactionHandle,
                    uint8_t* buffer, uint32_t minimum, uint32_t maximum, uint32_t* read,
                    CErrorInfo* errorInfo) override
    {
        return m_transfer.ReadData(interfaceManager, interfaceHandle, transactionHandle, buffer, minimum, maximum,
                                   read, errorInfo);
    }

    bool I_WriteData(CInterfaceManager* interfaceManager, uint32_t interfaceHandle, uintptr_t transactionHandle,
                     const uint8_t* bytes, uint32_t count, uint32_t* written, CErrorInfo* errorInfo) override
    {
        return m_transfer.WriteData(interfaceManager, interfaceHandle, transactionHandle, bytes, count, written,
                                    errorInfo);
    }

protected:
    // A new gateway of the leaf class with this one's layers and settings.
    template <class TLeaf>
    std::unique_ptr<CGateway> CloneAs() const
    {
        auto clone = std::make_unique<TLeaf>();
        this->CopySettingsTo(*clone);
        return clone;
    }

private:
    CInterfaceCommandPair m_transfer;
    const char* m_producerName;
};
