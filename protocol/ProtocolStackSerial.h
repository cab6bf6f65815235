// CProtocolStackSerial: what the three serial protocol stacks share. Each is described by one
// table: its name and error producer, the interfaces it runs on (in the order in which it sets
// them up by default) with the gateway class it makes for each, the port defaults it gives its
// interfaces, and whether its command description without an output counts as done.
#pragma once

#include "protocol/ProtocolStackBase.h"

#include <initializer_list>
#include <memory>

class CProtocolStackSerial : public CProtocolStackBase
{
public:
    // One interface the stack runs on and the gateway it makes for it.
    struct SInterfaceGateway
    {
        const char* interfaceName;
        std::unique_ptr<CGateway> (*createGateway)();
    };

    struct SSerialStackTraits
    {
        const char* stackName;
        const char* producerName;
        std::initializer_list<SInterfaceGateway> interfaces;
        // Baud rates, baud rate and time-out given to an interface when it is added; none leaves
        // the ports as the interface layer makes them.
        const SPortDefaults* portDefaults;
        bool commandInfoWithoutText;
    };

    // InitInterface for each interface of the table, stopping at the first that fails.
    bool InitInterfaces(CErrorInfo* errorInfo) override;
    // The base's set-up, giving the interface the stack's port defaults when it was added.
    bool InitInterface(const CStdStr& interfaceName, CErrorInfo* errorInfo) override;
    // Makes the gateway of the first interface of the table whose name equals the name without
    // regard to case; any other name leaves the stack without a gateway and answers 0.
    bool CreateGateway(const CStdStr& interfaceName) override;
    bool GetCommandInfo(CStdStr* text) override;
    bool InitErrorHandling() override;
    // The interfaces of the table, compared without regard to case.
    bool IsInterfaceSupported(const CStdStr& interfaceName) const override;

    // The maker of a gateway class for the interface table.
    template <class TGateway>
    static std::unique_ptr<CGateway> CreateGatewayOf()
    {
        return std::make_unique<TGateway>();
    }

protected:
    explicit CProtocolStackSerial(const SSerialStackTraits& traits);
    CProtocolStackSerial(const CProtocolStackSerial& other);

private:
    const SInterfaceGateway* FindInterface(const CStdStr& interfaceName) const;

    const SSerialStackTraits& m_traits;
};
