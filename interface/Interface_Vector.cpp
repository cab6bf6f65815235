#include "interface/Interface_Vector.h"

CInterface_Vector::CInterface_Vector()
    : CBusInterface("Vector", {"XL Driver"}, true, true)
{
}

std::unique_ptr<CInterfaceBase> CInterface_Vector::Clone() const
{
    return CloneLeaf(*this);
}
