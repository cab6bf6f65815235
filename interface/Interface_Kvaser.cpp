/*
 * Names the interface and its single CAN driver; the template base works with the gateway, port
 * and record types.
 */
#include "interface/Interface_Kvaser.h"

CInterface_Kvaser::CInterface_Kvaser() : CSingleDriverCanInterface("Kvaser", "Kvaser CAN")
{
}

std::unique_ptr<CInterfaceBase> CInterface_Kvaser::Clone() const
{
    return CloneLeaf(*this);
}
