/*
 * Names the interface and its single CAN driver; the template base works with the gateway, port
 * and record types.
 */
#include "interface/Interface_Vector.h"

CInterface_Vector::CInterface_Vector() : CSingleDriverCanInterface("Vector", "XL Driver")
{
}

std::unique_ptr<CInterfaceBase> CInterface_Vector::Clone() const
{
    return CloneLeaf(*this);
}
