// CInterface_Vector: the interface of one Vector CAN channel, served by the XL driver library; its
// interfaces are the channels the driver finds.
#pragma once

#include "interface/BusInterface.h"

class CInterface_Vector : public CBusInterface
{
public:
    CInterface_Vector();

    std::unique_ptr<CInterfaceBase> Clone() const override;
};
