#include "interface/Interface_USB.h"

CInterface_USB::CInterface_USB()
    : CBusInterface("USB", {"FTD2xx", "HID", "MCP", "CDC"}, false, false)
{
}

std::unique_ptr<CInterfaceBase> CInterface_USB::Clone() const
{
    return CloneLeaf(*this);
}

bool CInterface_USB::UpdatePortNames(CErrorInfo*)
{
    // The USB device cache that this needs comes with the USB route.
    return false;
}
