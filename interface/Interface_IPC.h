// CInterface_IPC: the interface "IPC" to the device simulator over a named pipe; its ports are the
// simulator configurations.
#pragma once

#include "interface/BusInterface.h"

class CInterface_IPC : public CBusInterface
{
public:
    CInterface_IPC();

    std::unique_ptr<CInterfaceBase> Clone() const override;
};
