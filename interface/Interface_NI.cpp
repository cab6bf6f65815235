#include "interface/Interface_NI.h"

CInterface_NI::CInterface_NI() : CSingleDriverCanInterface("NI", "NI XNET")
{
}

std::unique_ptr<CInterfaceBase> CInterface_NI::Clone() const
{
    return CloneLeaf(*this);
}
