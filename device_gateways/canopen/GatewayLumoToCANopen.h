// CGatewayLumoToCANopen: carries over the CANopen stack the device commands of
// the Lumo family (ids 0x1xxxx, the programmable controllers), as an SDO client
// on the shared CANopen steps. The commands name the node; the port number is
// not used. Its segment control byte holds the count (at most 7) and a
// last-segment bit but no toggle: the gateway keeps the node, the object and
// the SDO toggle of the open transfer itself. LSS and the device-control
// commands are not carried.
#pragma once

#include "device_gateways/canopen/GatewayDCStoCANopen.h"

#include <memory>

class CGatewayLumoToCANopen : public CGatewayDCStoCANopen
{
public:
    CGatewayLumoToCANopen();

    std::unique_ptr<CGateway> Clone() const override;

protected:
    bool Translate(CCommandRoot& command, const STarget& target) override;

private:
    bool SegmentRead(CCommandRoot& command, const STarget& target);
    // A count above 7 is refused with 0x1000000C; nothing is sent and the
    // transfer stays open.
    bool SegmentWrite(CCommandRoot& command, const STarget& target);
    // The toggle of the next segment; the stored one flips.
    bool NextToggle();

    bool m_toggle = false;
};
