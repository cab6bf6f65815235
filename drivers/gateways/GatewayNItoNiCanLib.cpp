/*
 * Gives the shared NI gateway its NI-CAN handle and record class, and loosens the comparison of
 * port names.
 */
#include "drivers/gateways/GatewayNItoNiCanLib.h"

#include <algorithm>

CGatewayNItoNiCanLib::CGatewayNItoNiCanLib()
    : CGatewayNiBase("CGatewayNItoNiCanLib", "GatewayNItoNiCanLib", "CNiCanDeviceInfo")
{
    // Must run here, because m_handle does not exist yet while the base constructor runs.
    InitHandleSettings();
}

std::unique_ptr<CGateway> CGatewayNItoNiCanLib::Clone() const
{
    auto clone = std::make_unique<CGatewayNItoNiCanLib>();
    clone->Assign(*this);
    clone->m_deviceInfoHandling = m_deviceInfoHandling;
    clone->m_handle.ShareOpenPort(m_handle);
    return clone;
}

bool CGatewayNItoNiCanLib::IsPortName(const CStdStr& name)
{
    // With "CAN0" listed, "can0" matches too; an empty list matches nothing.
    return std::any_of(m_portNames.begin(), m_portNames.end(),
                       [&name](const CStdStr& portName) { return portName.CompareNoCase(name.c_str()) == 0; });
}

CDvxNiHndlDef& CGatewayNItoNiCanLib::GetNiHandle()
{
    return m_handle;
}
