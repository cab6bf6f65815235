#include "interface/Interface_Kvaser.h"

CInterface_Kvaser::CInterface_Kvaser()
    : CBusInterface("Kvaser", {"Kvaser CAN"}, true, true)
{
}

std::unique_ptr<CInterfaceBase> CInterface_Kvaser::Clone() const
{
    return CloneLeaf(*this);
}
