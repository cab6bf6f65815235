// CPort_RS232: the port of the interface "RS232". Its gateway (CGatewayRS232ToWin32) moves the
// bytes; the port owns one "RS232 ReadData" and one "RS232 WriteData" command whose descriptions
// it gives as its command information.
#pragma once

#include "interface/Command_I_RS232.h"
#include "interface/PortBase.h"

#include <memory>

class CRs232DeviceInfoHandling;

class CPort_RS232 : public CPortBase
{
public:
    CPort_RS232();
    ~CPort_RS232() override;

    // A copy with a cloned gateway, the same interface name, device-info handling and journal,
    // and new commands; this port's name is emptied.
    std::unique_ptr<CPortBase> Clone() override;
    // Replaces the gateway by a clone of the prototype or, without one, by a new serial gateway
    // when the driver name is exactly "RS232"; keeps it only when it could be set up and list its
    // port names.
    bool InitGateway(const CStdStr& driverText, CGatewayIToDrv* interfaceGateway) override;
    bool SetDeviceInfoHandling(CDeviceInfoHandlingBase* handling) override;
    // The descriptions of the read and the write command in a "CommandInfo" tree.
    bool GetCommandInfo(CStdStr* text) override;
    void SetJournal(CCommandJournal* journal) override;
    void ResetJournal() override;
    bool InitErrorHandling() override;

    using CPortBase::ResetJournal;
    using CPortBase::SetJournal;

private:
    CPort_RS232(CPort_RS232& source);

    std::unique_ptr<CCommand_I_RS232> m_readCommand;
    std::unique_ptr<CCommand_I_RS232> m_writeCommand;
    CRs232DeviceInfoHandling* m_deviceInfoHandling = nullptr;
};
