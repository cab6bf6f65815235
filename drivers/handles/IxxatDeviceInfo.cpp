/*
 * Fills, clones and compares the records of IXXAT adapters. Clone copies a whole record into a new
 * object, while CopyFrom takes over just the fields its own class declares and leaves name, number
 * and channel names alone. CopyFrom and IsEqual demand both IsSameClass and a successful cast
 * before they use the other record's fields.
 */
#include "drivers/handles/IxxatDeviceInfo.h"

CIxxatDeviceInfo::CIxxatDeviceInfo()
{
    // The qualified call runs this class's version; the constructor of a derived class adds its
    // own name afterwards.
    CIxxatDeviceInfo::AddClassToTypeChain();
}

void CIxxatDeviceInfo::AddClassToTypeChain()
{
    PrependToTypeChain("CIxxatDeviceInfo");
}

bool CIxxatDeviceInfo::SetName(CStdStr name)
{
    m_name = std::move(name);
    return true;
}

bool CIxxatDeviceInfo::AddChannelName(CStdStr name)
{
    m_channelNames.push_back(std::move(name));
    return true;
}

void CIxxatDeviceInfo::Assign(const CIxxatDeviceInfo& other)
{
    if (&other == this)
    {
        return;
    }
    m_name = other.m_name;
    m_number = other.m_number;
    m_channelNames = other.m_channelNames;
}

CStdStr CIxxatDeviceInfo::GetPortName() const
{
    return FormatNumberedPortName(m_name, m_number);
}

CVci2DeviceInfo::CVci2DeviceInfo()
{
    CVci2DeviceInfo::AddClassToTypeChain();
}

std::unique_ptr<CDeviceInfo> CVci2DeviceInfo::Clone() const
{
    // The constructor has already given the clone its type chain, so only data is copied; a field
    // added to this class needs its own line here.
    auto clone = std::make_unique<CVci2DeviceInfo>();
    clone->Assign(*this);
    clone->m_boardType = m_boardType;
    clone->m_boardIndex = m_boardIndex;
    return clone;
}

void CVci2DeviceInfo::AddClassToTypeChain()
{
    PrependToTypeChain("CVci2DeviceInfo");
}

bool CVci2DeviceInfo::CopyFrom(const CDeviceInfo* other)
{
    const auto* source = dynamic_cast<const CVci2DeviceInfo*>(other);
    if (!IsSameClass(other) || source == nullptr)
    {
        return false;
    }
    m_boardType = source->m_boardType;
    m_boardIndex = source->m_boardIndex;
    return true;
}

bool CVci2DeviceInfo::IsEqual(const CDeviceInfo* other) const
{
    const auto* source = dynamic_cast<const CVci2DeviceInfo*>(other);
    return IsSameClass(other) && source != nullptr && source->m_boardIndex == m_boardIndex;
}

bool CVciDeviceInfo::CopyFrom(const CDeviceInfo* other)
{
    // This cast succeeds for VCI 3 and VCI 4 records alike, so IsSameClass has to keep the two
    // kinds apart.
    const auto* source = dynamic_cast<const CVciDeviceInfo*>(other);
    if (!IsSameClass(other) || source == nullptr)
    {
        return false;
    }
    m_deviceIndex = source->m_deviceIndex;
    m_vciDeviceInfo = source->m_vciDeviceInfo;
    return true;
}

bool CVciDeviceInfo::IsEqual(const CDeviceInfo* other) const
{
    const auto* source = dynamic_cast<const CVciDeviceInfo*>(other);
    return IsSameClass(other) && source != nullptr && source->m_deviceIndex == m_deviceIndex;
}

CVci3DeviceInfo::CVci3DeviceInfo()
{
    CVci3DeviceInfo::AddClassToTypeChain();
}

std::unique_ptr<CDeviceInfo> CVci3DeviceInfo::Clone() const
{
    // The template argument makes the clone a VCI 3 record, with the type chain of that class.
    return CloneAs<CVci3DeviceInfo>();
}

void CVci3DeviceInfo::AddClassToTypeChain()
{
    PrependToTypeChain("CVci3DeviceInfo");
}

CVci4DeviceInfo::CVci4DeviceInfo()
{
    CVci4DeviceInfo::AddClassToTypeChain();
}

std::unique_ptr<CDeviceInfo> CVci4DeviceInfo::Clone() const
{
    return CloneAs<CVci4DeviceInfo>();
}

void CVci4DeviceInfo::AddClassToTypeChain()
{
    PrependToTypeChain("CVci4DeviceInfo");
}
