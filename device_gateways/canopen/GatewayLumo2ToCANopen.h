// CGatewayLumo2ToCANopen: carries over the CANopen stack the device commands of
// the Lumo2 family (ids 0x3xxxx), controllers that are CANopen nodes and
// gateways to further CANopen networks. Every SDO step goes to the controller
// (its "NodeId"); an object command for "networkId" other than 0 first sends
// the controller a network indication naming the network and node that the
// transfer is for, and an NMT service for another network is requested by
// writing object 0x1F82 of a node on that network ("RemoteNodeId", else 127).
// An abort of the indication or of the 0x1F82 write fails the command, and
// nothing more is sent. CAN and LSS frames go to the controller's own network
// only.
#pragma once

#include "device_gateways/canopen/GatewayDCStoCANopen.h"

#include <memory>

class CGatewayLumo2ToCANopen : public CGatewayDCStoCANopen
{
public:
    static constexpr uint16_t kRequestNmtIndex = 0x1F82;
    static constexpr uint8_t kDefaultRemoteNodeId = 127;
    // The time-out of the stack during a remote reset, in milliseconds.
    static constexpr uint32_t kRemoteResetTimeout = 600;

    CGatewayLumo2ToCANopen();

    std::unique_ptr<CGateway> Clone() const override;

    // The controller's node id: the layer-3 "NodeId" of the command, else the
    // gateway's setting; without either 0x1000000C, outside 1 to 127 0x10000017.
    bool GetNodeId(CCommandRoot& command, uint8_t& nodeId, CErrorInfo& errorInfo) const;

protected:
    bool Translate(CCommandRoot& command, const STarget& target) override;

private:
    // The network indication for a node behind the controller (nothing for
    // network 0); an abort in its answer fails it with that code.
    bool Route(const STarget& target, uint8_t controller, uint16_t networkId, uint8_t targetNode, uint32_t& errorCode,
               CErrorInfo& errorInfo);
    bool ObjectCommand(CCommandRoot& command, const STarget& target);
    bool SegmentRead(CCommandRoot& command, const STarget& target);
    bool SegmentWrite(CCommandRoot& command, const STarget& target);
    bool SendNmtService(CCommandRoot& command, const STarget& target);
    bool RemoteNmt(CCommandRoot& command, const STarget& target, uint16_t networkId, uint16_t nodeIdentifier,
                   uint16_t commandSpecifier);
    bool FrameCommand(CCommandRoot& command, const STarget& target);
    // The node on the remote network whose 0x1F82 takes the request.
    uint8_t RemoteNodeId(CCommandRoot& command) const;
};
