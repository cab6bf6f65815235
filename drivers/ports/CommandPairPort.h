// CCommandPairPort: what the ports of the RS232, USB, socket, TwinCAT and IPC interfaces share.
// The port owns the two interface commands of its kind, which serve its command information, keeps
// its bus's device-info handling and builds its gateway: a clone of the interface gateway or,
// without one, a new gateway of its single driver name. A leaf names its producer, driver name,
// command ids and gateway class.
#pragma once

#include "drivers/ports/PortCommandInfo.h"
#include "interface/InterfaceManagerEvents.h"
#include "interface/PortBase.h"

#include <memory>

template <class TCommand, class THandling>
class CCommandPairPort : public CPortBase
{
public:
    // Replaces the gateway by a clone of the prototype or, without one, by a new gateway when the
    // driver name is exactly the port's; keeps it only when it could be set up and list its port
    // names. The gateway's settings are emptied (the frame ports then add the empty text "NetId").
    bool InitGateway(const CStdStr& driverText, CGatewayIToDrv* interfaceGateway) override
    {
        m_gateway.reset();
        std::unique_ptr<CGatewayIToDrv> gateway;
        if (interfaceGateway != nullptr)
        {
            gateway = CloneGatewayIToDrv(interfaceGateway);
        }
        else if (driverText == m_driverName)
        {
            gateway = CreateGateway(driverText);
        }
        return InstallGateway(std::move(gateway), driverText, CStdStr());
    }

    bool SetDeviceInfoHandling(CDeviceInfoHandlingBase* handling) override
    {
        m_deviceInfoHandling = dynamic_cast<THandling*>(handling);
        return true;
    }

    // The descriptions of both commands, in the port's order, in a "CommandInfo" tree; the text
    // is written even when a description failed, and the answer says whether both were.
    bool GetCommandInfo(CStdStr* text) override
    {
        if (text == nullptr)
        {
            return false;
        }
        CXXMLFile file;
        const bool described = AddPortCommandInfo(file, m_portName, {m_firstCommand.get(), m_secondCommand.get()});
        return file.WriteText(text) && described;
    }

    void SetJournal(CCommandJournal* journal) override
    {
        CPortBase::SetJournal(journal);
        m_firstCommand->SetJournal(journal);
        m_secondCommand->SetJournal(journal);
    }

    void ResetJournal() override
    {
        CPortBase::ResetJournal();
        m_firstCommand->SetJournal(nullptr);
        m_secondCommand->SetJournal(nullptr);
    }

    bool InitErrorHandling() override
    {
        CPortBase::InitErrorHandling();
        StampProducer(m_producerName);
        return true;
    }

    using CPortBase::ResetJournal;
    using CPortBase::SetJournal;

protected:
    CCommandPairPort(const char* producerName, const char* driverName, uint32_t firstCommandId,
                     uint32_t secondCommandId, bool addsNetId)
        : m_firstCommand(std::make_unique<TCommand>(firstCommandId)),
          m_secondCommand(std::make_unique<TCommand>(secondCommandId)),
          m_producerName(producerName),
          m_driverName(driverName),
          m_addsNetId(addsNetId)
    {
        CCommandPairPort::InitErrorHandling();
    }

    // A copy with a cloned gateway, the same names, handling and journal, and new commands.
    CCommandPairPort(CCommandPairPort& source)
        : CPortBase(source),
          m_firstCommand(std::make_unique<TCommand>(source.m_firstCommand->GetCommandId())),
          m_secondCommand(std::make_unique<TCommand>(source.m_secondCommand->GetCommandId())),
          m_deviceInfoHandling(source.m_deviceInfoHandling),
          m_producerName(source.m_producerName),
          m_driverName(source.m_driverName),
          m_addsNetId(source.m_addsNetId)
    {
        CCommandPairPort::InitErrorHandling();
        m_firstCommand->SetJournal(m_journal);
        m_secondCommand->SetJournal(m_journal);
    }

    // The copy keeps the port name; this port's is emptied.
    template <class TLeaf>
    std::unique_ptr<CPortBase> CloneAs()
    {
        std::unique_ptr<CPortBase> clone(new TLeaf(static_cast<TLeaf&>(*this)));
        m_portName.clear();
        return clone;
    }

    // A new gateway of the driver name.
    virtual std::unique_ptr<CGatewayIToDrv> CreateGateway(const CStdStr& driverName) const = 0;

    // Sets the gateway up (device-info handling, listeners, device filter, interface name) and
    // has it list its port names; only then it becomes the port's gateway, its settings emptied.
    bool InstallGateway(std::unique_ptr<CGatewayIToDrv> gateway, const CStdStr& driverName,
                        const CStdStr& deviceFilter)
    {
        if (gateway == nullptr || !gateway->SetDeviceInfoHandling(m_deviceInfoHandling) ||
            !gateway->SetListenerSource(m_eventsSource) || !gateway->SetDeviceFilter(driverName, deviceFilter) ||
            !gateway->SetInterfaceName(m_interfaceName) || !gateway->ReadPortNames())
        {
            return false;
        }
        if (CParameterSet* settings = gateway->GetParameterSet())
        {
            settings->DeleteAllEntries();
            if (m_addsNetId)
            {
                gateway->AddParameterText("NetId", CStdStr());
            }
        }
        m_gateway = std::move(gateway);
        return true;
    }

    THandling* GetDeviceInfoHandling() const { return m_deviceInfoHandling; }

private:
    std::unique_ptr<TCommand> m_firstCommand;
    std::unique_ptr<TCommand> m_secondCommand;
    THandling* m_deviceInfoHandling = nullptr;
    const char* m_producerName;
    const char* m_driverName;
    bool m_addsNetId;
};
