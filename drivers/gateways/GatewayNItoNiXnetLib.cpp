/*
 * Gives the shared NI gateway its NI-XNET handle and record class.
 */
#include "drivers/gateways/GatewayNItoNiXnetLib.h"

CGatewayNItoNiXnetLib::CGatewayNItoNiXnetLib()
    : CGatewayNiBase("CGatewayNItoNiXnetLib", "GatewayNItoNiXnetLib", "CNiXnetDeviceInfo")
{
    // Not possible in the base constructor, where GetNiHandle is still pure virtual.
    InitHandleSettings();
}

std::unique_ptr<CGateway> CGatewayNItoNiXnetLib::Clone() const
{
    auto clone = std::make_unique<CGatewayNItoNiXnetLib>();
    clone->Assign(*this);
    clone->m_deviceInfoHandling = m_deviceInfoHandling;
    clone->m_handle.ShareOpenPort(m_handle);
    return clone;
}

CDvxNiHndlDef& CGatewayNItoNiXnetLib::GetNiHandle()
{
    return m_handle;
}
