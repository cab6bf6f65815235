// CInterface_Kvaser: the interface of one Kvaser CAN channel, served by the CANlib library; its interfaces
// are the channels the library finds.
#pragma once

#include "interface/BusInterface.h"

class CInterface_Kvaser : public CBusInterface
{
public:
    CInterface_Kvaser();

    std::unique_ptr<CInterfaceBase> Clone() const override;
};
