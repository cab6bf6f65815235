#include "interface/Interface_IPC.h"

CInterface_IPC::CInterface_IPC()
    : CBusInterface("IPC", {"NAMED PIPE"}, true, false)
{
}

std::unique_ptr<CInterfaceBase> CInterface_IPC::Clone() const
{
    return CloneLeaf(*this);
}
