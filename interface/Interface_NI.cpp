#include "interface/Interface_NI.h"

CInterface_NI::CInterface_NI()
    : CBusInterface("NI", {"NI XNET", "NI CAN"}, true, true)
{
}

std::unique_ptr<CInterfaceBase> CInterface_NI::Clone() const
{
    return CloneLeaf(*this);
}
