// CGatewayCANopenToLumo2: the gateway of a CANopen stack through a Lumo2 gateway device ("KORA2 P"):
// Lumo2 device commands (family code 3) on a network, the setting "RemoteNetworkId", with remote
// nodes from SDO COB-IDs 0x600 to 0x67F; 255-byte device segments with a length, toggle and last
// bits; Read CAN Frame.
//
// It also serves the SDO network indication: the owner that sends it keeps the gateway lock, and
// its next transfer goes to the indication's network and node. An indication that no transfer
// follows within the indication command's time-out ends: other owners no longer wait for it, and
// its owner's next transfer fails with 0x1000000B.
#pragma once

#include "device_gateways/gateway_device/GatewayPStoDCS.h"

#include <cstdint>
#include <memory>
#include <mutex>

class CGatewayCANopenToLumo2 : public CGatewayPStoDCS
{
public:
    CGatewayCANopenToLumo2();

    std::unique_ptr<CGateway> Clone() const override;

protected:
    bool ServeOwnCommand(CCommandRoot& command, const STarget& target) override;
    bool ResolveAddress(CCommandRoot& command, const STarget& target, EUse use, SAddress& address,
                        CErrorInfo& errorInfo) override;
    // An owner that holds an indication passes; any other waits while an indication of another
    // owner is pending, then takes the lock.
    bool LockTransfer(CCommandRoot& command) override;
    // Ends the owner's indication too.
    void ReleaseTransfer(CCommandRoot& command) override;

private:
    // The pending network indication: its owner (0: none), target, and the time (ms of the
    // library's clock) by which a transfer must follow it; a followed one no longer ends.
    struct SIndication
    {
        uint32_t owner = 0;
        uint16_t network = 0;
        uint8_t node = 0;
        uint64_t deadline = 0;
        bool followed = false;
        bool expired = false;
    };

    bool NetworkIndication(CCommandRoot& command);
    // Called with the indication mutex held: ends an indication whose time is up, releasing its
    // owner's lock.
    void ExpireIndicationIfDue();
    bool IsIndicationPendingForOther(uint32_t owner);
    // The network of the setting "RemoteNetworkId".
    static bool GetRemoteNetworkId(CCommandRoot& command, const STarget& target, uint16_t& network,
                                   CErrorInfo& errorInfo);
    static uint32_t OwnerOf(const CCommandRoot& command);

    std::mutex m_indicationMutex;
    SIndication m_indication;
};
