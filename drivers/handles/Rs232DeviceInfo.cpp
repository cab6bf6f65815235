/*
 * Builds and clones the record of a serial port; a clone needs only the name, the one field here.
 */
#include "drivers/handles/Rs232DeviceInfo.h"

CRs232DeviceInfo::CRs232DeviceInfo(CStdStr name) : m_name(std::move(name))
{
    CRs232DeviceInfo::AddClassToTypeChain();
}

std::unique_ptr<CDeviceInfo> CRs232DeviceInfo::Clone() const
{
    return std::make_unique<CRs232DeviceInfo>(m_name);
}

void CRs232DeviceInfo::AddClassToTypeChain()
{
    PrependToTypeChain("CRs232DeviceInfo");
}
