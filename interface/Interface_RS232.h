// CInterface_RS232: the interface "RS232" of the machine's serial ports; one port template, no
// interface gateway.
#pragma once

#include "interface/BusInterface.h"

class CInterface_RS232 : public CBusInterface
{
public:
    CInterface_RS232();

    std::unique_ptr<CInterfaceBase> Clone() const override;
    bool HasDriverRoute() const override;
    // The serial port map, which lists the pseudo-terminals offered.
    CStdStr DescribePortSource() const override;

protected:
    std::unique_ptr<CPortBase> CreatePortTemplate() const override;
    bool IsBusDeviceInfoHandling(const CDeviceInfoHandlingBase* handling) const override;
};
