// CProtocolStack_CANopen: the protocol stack "CANopen" (SDO, NMT, LSS and raw CAN frames). It
// runs on every CAN interface; the interfaces are named after their adapters (kind, underscore,
// adapter name), and the kind before the first underscore chooses the gateway.
#pragma once

#include "protocol/GatewayPStoDevice.h"
#include "protocol/ProtocolStackBase.h"

class CProtocolStack_CANopen : public CProtocolStackBase
{
public:
    CProtocolStack_CANopen();
    ~CProtocolStack_CANopen() override;

    std::unique_ptr<CProtocolStackBase> Clone() const override;
    // InitInterface for each interface kind in order, stopping at the first that fails.
    bool InitInterfaces(CErrorInfo* errorInfo) override;
    // The gateway of the interface's kind; a name without a known kind before its first
    // underscore leaves the stack without a gateway and answers 0.
    bool CreateGateway(const CStdStr& interfaceName) override;
    // The gateway that carries the stack through a gateway device of that name ("KORA", "KORA2",
    // "KORA4", "KORA P", "KORA2 P"); any other name leaves the stack without one and answers 0.
    bool CreateDeviceGateway(const CStdStr& deviceName) override;
    // Every name: a device that cannot carry the stack fails when its gateway is made.
    bool IsDeviceSupported(const CStdStr& deviceName) const override;
    bool GetCommandInfo(CStdStr* text) override;
    bool InitErrorHandling() override;
    // Every name: the adapters' interface names are not known in advance.
    bool IsInterfaceSupported(const CStdStr& interfaceName) const override;

    // The interface kinds, in order: "CANopen", "NI", "IXXAT", "Vector", "Kvaser".
    static void GetInterfaceKindNames(std::vector<CStdStr>* kinds);
    // The kind (as the list writes it) that the text before the interface name's first
    // underscore names without regard to case; empty when there is none.
    static CStdStr GetInterfaceKind(const CStdStr& interfaceName);

    // The gateways through a gateway device. The stack knows the names of the devices that can
    // serve as its gateway; the device command set layer, which holds the gateway classes, puts
    // their makers in place.
    using DeviceGatewayMaker = std::unique_ptr<CGatewayPStoDevice> (*)();
    // The gateway device names, in order: "KORA", "KORA2", "KORA4", "KORA P", "KORA2 P".
    static void GetGatewayDeviceNames(std::vector<CStdStr>* names);
    // Puts the maker in place for the device name of the list that equals the name without regard
    // to case; false for a name outside the list.
    static bool SetDeviceGatewayMaker(const CStdStr& deviceName, DeviceGatewayMaker maker);
    // A new gateway for the device of that name (without regard to case); none for a name outside
    // the list or one whose maker is not in place.
    static std::unique_ptr<CGatewayPStoDevice> CreateDeviceGatewayByName(const CStdStr& deviceName);

private:
    CProtocolStack_CANopen(const CProtocolStack_CANopen& other);
};
