// CGatewayZeltoSerialV2ToUSB: the ZeltoSerialV2 gateway on a USB port: it moves the bytes with the
// interface commands "USB WriteData" and "USB ReadData". On a port whose driver is the FTDI bridge
// library ("FTD2xx") a request is sent up to three times, 5 ms apart: again when its write failed
// and no answer came, and, once a device has answered a request whose write the bridge reported
// as failed (the process-wide answer flag), also when a good write got no answer.
#pragma once

#include "protocol/GatewayZeltoSerialV2ToI.h"
#include "protocol/TransportBoundGateway.h"

#include <cstdint>
#include <memory>

class CGatewayZeltoSerialV2ToUSB : public CTransportBoundGateway<CGatewayZeltoSerialV2ToI>
{
public:
    static constexpr int kFtdiAttempts = 3;
    static constexpr uint32_t kFtdiRetryDelay = 5;

    CGatewayZeltoSerialV2ToUSB();

    std::unique_ptr<CGateway> Clone() const override;
    // The FTDI exchange on a port of the driver "FTD2xx" (the name fetched once by the first
    // request), the plain one otherwise.
    bool ProcessProtocol(CCommandRoot* command, CInterfaceManager* interfaceManager, uint32_t interfaceHandle,
                         uintptr_t transactionHandle) override;
    bool ProcessProtocolFtdi(CCommandRoot* command, CInterfaceManager* interfaceManager, uint32_t interfaceHandle,
                             uintptr_t transactionHandle);

    // 1 once a device answered a request whose write failed, 0 again after an answered good write.
    static int GetFtdiAnswerFlag();

private:
    CStdStr m_driverName;
    CStdStr m_deviceFilter;
    SRequest m_ftdiRequest;
};
