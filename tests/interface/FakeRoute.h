// A fake driver route for the tests of the interface layer: an interface with an interface
// gateway, one port template whose gateway offers a list of port names, and a shared record of
// what the fake driver was asked to do. The gateway answers one interface command that writes
// bytes and may keep its lock for the command's owner until a later command releases it.
#pragma once

#include "core/command/Command_I.h"
#include "interface/GatewayIToDrv.h"
#include "interface/InterfaceBase.h"
#include "interface/InterfaceManager.h"
#include "interface/PortBase.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

// What the fake driver did and what it should refuse.
struct SFakeDriver
{
    std::atomic<int> interfaceOpens{0};
    std::atomic<int> interfaceCloses{0};
    std::atomic<int> portOpens{0};
    std::atomic<int> portCloses{0};
    std::atomic<int> commands{0};
    // Commands running on the port right now; more than one would mean two owners overlapped.
    std::atomic<int> running{0};
    std::atomic<int> overlaps{0};
    std::atomic<bool> failPortOpen{false};
    std::atomic<bool> failPortClose{false};
    std::atomic<bool> failInterfaceOpen{false};
    // How many of the next port opens fail, and what the gateway answers when asked to reload its
    // devices before a retry.
    std::atomic<int> failingPortOpens{0};
    std::atomic<bool> reloadDevices{false};
    std::atomic<int> reloads{0};
};

// The fake interface command: input 0 "keepLock" (UInt8): non-zero keeps the gateway lock for
// the command's owner afterwards.
class CFakeCommand : public CCommand_I
{
public:
    static constexpr uint32_t kId = 0x00070001;
    explicit CFakeCommand(uint8_t keepLock = 0, uint32_t owner = 0);
    void SetKeepLock(uint8_t keepLock);
};

class CFakeGateway : public CGatewayIToDrv
{
public:
    CFakeGateway(std::shared_ptr<SFakeDriver> driver, std::vector<CStdStr> portNames);

    std::unique_ptr<CGateway> Clone() const override;
    int ProcessCommand(CCommandRoot* command, CLayerManagerBase* lowerLayer, uint32_t lowerLayerHandle,
                       uintptr_t transactionHandle) override;
    bool InitErrorHandling() override;
    bool ReadPortNames() override;
    bool OpenInterface(const CStdStr& interfaceName, CErrorInfo* errorInfo) override;
    bool CloseInterface(CErrorInfo* errorInfo) override;
    bool OpenPort(const CStdStr& portName, CErrorInfo* errorInfo) override;
    bool ClosePort(CErrorInfo* errorInfo) override;
    bool IsPortOpen(const CStdStr& portName) override;
    bool ReloadDevices() override;
    bool GetPortSettings(uint32_t* baudrate, uint32_t* timeout, CErrorInfo* errorInfo) override;
    bool SetPortSettings(uint32_t baudrate, uint32_t timeout, bool changeOnly, CErrorInfo* errorInfo) override;

private:
    bool RunFakeCommand(CCommandRoot& command);

    std::shared_ptr<SFakeDriver> m_driver;
    std::vector<CStdStr> m_offeredPorts;
    bool m_portOpen = false;
};

class CFakePort : public CPortBase
{
public:
    CFakePort(std::shared_ptr<SFakeDriver> driver, std::vector<CStdStr> portNames);

    // As the serial port: the copy gets the name, this port loses it.
    std::unique_ptr<CPortBase> Clone() override;
    bool InitGateway(const CStdStr& driverText, CGatewayIToDrv* interfaceGateway) override;
    bool GetCommandInfo(CStdStr* text) override;
    bool InitErrorHandling() override;

private:
    CFakePort(CFakePort& source);

    std::shared_ptr<SFakeDriver> m_driver;
    std::vector<CStdStr> m_portNames;
};

class CFakeInterface : public CInterfaceBase
{
public:
    CFakeInterface(const CStdStr& name, std::shared_ptr<SFakeDriver> driver, std::vector<CStdStr> portNames);

    void InitClassName() override;
    std::unique_ptr<CInterfaceBase> Clone() const override;
    bool InitPorts(CErrorInfo* errorInfo) override;
    bool InitErrorHandling() override;

private:
    CFakeInterface(const CFakeInterface& source) = default;

    std::shared_ptr<SFakeDriver> m_driver;
    std::vector<CStdStr> m_portNames;
};

// An interface manager into which a test puts fake interfaces.
class CTestInterfaceManager : public CInterfaceManager
{
public:
    using CInterfaceManager::CInterfaceManager;

    // Adds an interface of that name (built with its port template) to the manager's list.
    void AddFakeInterface(const CStdStr& name, std::shared_ptr<SFakeDriver> driver, std::vector<CStdStr> portNames);
};
