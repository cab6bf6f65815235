/*
 * Makes and copies the channel record; a copy builds its type chain through its own constructor.
 */
#include "drivers/handles/VectorDeviceInfo.h"

CVectorDeviceInfo::CVectorDeviceInfo()
{
    CVectorDeviceInfo::AddClassToTypeChain();
}

std::unique_ptr<CDeviceInfo> CVectorDeviceInfo::Clone() const
{
    auto clone = std::make_unique<CVectorDeviceInfo>();
    // A field added to the class must be copied here too.
    clone->m_name = m_name;
    clone->m_number = m_number;
    clone->m_reportedName = m_reportedName;
    clone->m_channelNames = m_channelNames;
    return clone;
}

void CVectorDeviceInfo::AddClassToTypeChain()
{
    PrependToTypeChain("CVectorDeviceInfo");
}
