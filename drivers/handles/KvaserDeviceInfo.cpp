/*
 * Makes and clones the record of a Kvaser card; the constructor gives a clone its type chain and
 * Clone copies the four data fields, so a field added later must be added there too.
 */
#include "drivers/handles/KvaserDeviceInfo.h"

CKvaserDeviceInfo::CKvaserDeviceInfo()
{
    CKvaserDeviceInfo::AddClassToTypeChain();
}

std::unique_ptr<CDeviceInfo> CKvaserDeviceInfo::Clone() const
{
    auto clone = std::make_unique<CKvaserDeviceInfo>();
    clone->m_name = m_name;
    clone->m_channelNames = m_channelNames;
    clone->m_number = m_number;
    clone->m_cardSerialNumber = m_cardSerialNumber;
    return clone;
}

void CKvaserDeviceInfo::AddClassToTypeChain()
{
    PrependToTypeChain("CKvaserDeviceInfo");
}

CStdStr CKvaserDeviceInfo::GetPortName() const
{
    return FormatNumberedPortName(m_name, m_number);
}
