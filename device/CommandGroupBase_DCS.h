// CCommandGroupBase_DCS: the base of the device command groups. A device owns one group, which
// holds the device's command sets, follows the device's journal and gateway and describes the
// sets in the command-information XML; the base holds only the group's name.
#pragma once

#include "device/CommandCollectionBase_DCS.h"

class CCommandGroupBase_DCS : public CCommandCollectionBase_DCS
{
public:
    // The base holds no sets: SetGateway answers true.
    bool SetGateway(CGateway* gateway) override;
};
