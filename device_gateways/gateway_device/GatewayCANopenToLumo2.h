// CGatewayCANopenToLumo2: the gateway of a CANopen stack through a Lumo2 gateway device ("KORA2 P"):
// Lumo2 device commands (family code 3) on a network, the setting "RemoteNetworkId", with remote
// nodes from SDO COB-IDs 0x600 to 0x67F; 255-byte device segments with a length, toggle and last
// bits; Read CAN Frame.
//
// It also serves the SDO network indication: the owner that sends it keeps the gateway lock, and
// its next transfer goes to the indication's network and node. An indication that no transfer
// follows within the indication command's time-out ends: other owners no longer wait for it, and
// its owner's next transfer fails with 0x1000000B. Every command that takes the lock waits for it
// at most its own time-out.
#pragma once

#include "core/gateway/OwnerHold.h"
#include "device_gateways/gateway_device/GatewayPStoDCS.h"

#include <cstdint>
#include <memory>
#include <mutex>

class CGatewayCANopenToLumo2 : public CGatewayPStoDCS
{
public:
    CGatewayCANopenToLumo2();

    std::unique_ptr<CGateway> Clone() const override;
    // Only for an owner that holds the lock, under the indication mutex: an indication that runs
    // out hands the commands to another owner while its own owner may still be at the end of a
    // command.
    int SetLayerParameterStack(CCommandRoot* command) override;

protected:
    bool ServeOwnCommand(CCommandRoot& command, const STarget& target) override;
    bool ResolveAddress(CCommandRoot& command, const STarget& target, EUse use, SAddress& address,
                        CErrorInfo& errorInfo) override;
    // An owner that holds an indication passes; any other waits while an indication of another
    // owner is pending, then takes the lock; it waits no longer than the command's time-out, and
    // then fails with 0x1000000B.
    bool LockTransfer(CCommandRoot& command) override;
    // Ends the owner's indication too, also at the end of a command that is no transfer.
    void ReleaseTransfer(CCommandRoot& command) override;

private:
    // The pending network indication: its hold of the lock (running out unless a transfer
    // follows) and its target.
    struct SIndication
    {
        COwnerHold hold;
        uint16_t network = 0;
        uint8_t node = 0;
    };

    bool NetworkIndication(CCommandRoot& command);
    // Whether another owner's indication is pending; ends one whose time is up first. The owner's
    // own indication no longer runs out: the owner goes on.
    bool IsIndicationPendingForOther(uint32_t owner);
    // The network of the setting "RemoteNetworkId".
    static bool GetRemoteNetworkId(CCommandRoot& command, const STarget& target, uint16_t& network,
                                   CErrorInfo& errorInfo);

    std::mutex m_indicationMutex;
    SIndication m_indication;
};
