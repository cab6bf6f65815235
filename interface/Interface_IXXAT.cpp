#include "interface/Interface_IXXAT.h"

CInterface_IXXAT::CInterface_IXXAT()
    : CBusInterface("IXXAT", {"VCI4", "VCI3", "VCI2"}, true, true)
{
}

std::unique_ptr<CInterfaceBase> CInterface_IXXAT::Clone() const
{
    return CloneLeaf(*this);
}
