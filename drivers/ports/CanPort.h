// CCanPort: what the ports of the CAN interfaces (IXXAT, Vector, Kvaser, NI) share. The port owns
// the three CAN commands that describe what it offers ("Transmit CAN-Frame" and twice the filtered
// "Receive CAN-Frame"; made when their descriptions are first asked for, as most port templates
// and copies never describe themselves), keeps its bus's device-info handling and builds its gateway: a clone of the
// interface gateway or, without one, a new gateway of one of its driver names (compared exactly).
// A leaf names its producer, its table of driver names and gateways, and its handling's class.
#pragma once

#include "core/command/Command_I_CAN.h"
#include "interface/PortBase.h"

#include <array>
#include <memory>
#include <span>

class CCanPort : public CPortBase
{
public:
    struct SDriverGateway
    {
        const char* driverName;
        std::unique_ptr<CGatewayIToDrv> (*create)();
    };

    ~CCanPort() override;

    // Replaces the gateway by a clone of the prototype or a new gateway of the driver name and
    // keeps it only when it could be set up and list its port names; its settings are emptied.
    bool InitGateway(const CStdStr& driverName, CGatewayIToDrv* interfaceGateway) override;
    // Keeps the handling when it is of the bus's class, else none; true.
    bool SetDeviceInfoHandling(CDeviceInfoHandlingBase* handling) override;
    // The three commands' descriptions in one "CommandGroup" named by the port name; false (the
    // text unchanged) when one fails.
    bool GetCommandInfo(CStdStr* text) override;
    void SetJournal(CCommandJournal* journal) override;
    void ResetJournal() override;
    bool InitErrorHandling() override;

    using CPortBase::ResetJournal;
    using CPortBase::SetJournal;

protected:
    CCanPort(const char* producerName, std::span<const SDriverGateway> drivers);
    // A copy with a cloned gateway, the same names, handling and journal, and new commands.
    CCanPort(CCanPort& source);

    // The copy keeps the port name; this port's is emptied.
    template <class TLeaf>
    std::unique_ptr<CPortBase> CloneAs()
    {
        std::unique_ptr<CPortBase> clone(new TLeaf(static_cast<TLeaf&>(*this)));
        m_portName.clear();
        return clone;
    }

    virtual bool IsBusDeviceInfoHandling(const CDeviceInfoHandlingBase* handling) const = 0;

private:
    // Builds the three commands with the port's journal, unless they are built already.
    void BuildCanCommands();
    // Gives the commands built so far the journal.
    void SetCommandsJournal(CCommandJournal* journal);

    std::array<std::unique_ptr<CCommand_I_CAN>, 3> m_commands;
    CDeviceInfoHandlingBase* m_deviceInfoHandling = nullptr;
    const char* m_producerName;
    std::span<const SDriverGateway> m_drivers;
};

// The gateway class as the create function of a driver table.
template <class TGateway>
std::unique_ptr<CGatewayIToDrv> MakeCanGateway()
{
    return std::make_unique<TGateway>();
}
