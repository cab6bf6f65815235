// CInterface_IXXAT: the interface of one IXXAT CAN adapter, served by the VCI 4, VCI 3 or VCI 2 driver;
// its interfaces are the adapters the drivers find.
#pragma once

#include "interface/BusInterface.h"

class CInterface_IXXAT : public CBusInterface
{
public:
    CInterface_IXXAT();

    std::unique_ptr<CInterfaceBase> Clone() const override;
};
