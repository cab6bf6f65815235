// CCommandSetBase_DCS: the base of the device command sets, the fixed collections of device
// commands with which a device describes its standard commands. A set follows the device's
// journal and gateway; the base holds only the set's name.
#pragma once

#include "device/CommandCollectionBase_DCS.h"

class CCommandSetBase_DCS : public CCommandCollectionBase_DCS
{
public:
    // The base holds no commands: SetGateway answers false.
    bool SetGateway(CGateway* gateway) override;
};
