// CInterface_NI: the interface of one National Instruments CAN adapter channel, served by the NI-XNET or
// the NI-CAN driver; its interfaces are the adapters the drivers find.
#pragma once

#include "interface/BusInterface.h"

class CInterface_NI : public CBusInterface
{
public:
    CInterface_NI();

    std::unique_ptr<CInterfaceBase> Clone() const override;
};
