/*
 * Fills, copies and names the adapter records of the two NI drivers. The base class holds all the
 * data, and the derived classes add only their name in the type chain and a Clone that builds
 * their own type. Real copying goes through Assign, as CopyFrom only tests the class.
 */
#include "drivers/handles/NiDeviceInfo.h"

CNiDeviceInfo::CNiDeviceInfo()
{
    CNiDeviceInfo::AddClassToTypeChain();
}

void CNiDeviceInfo::AddClassToTypeChain()
{
    PrependToTypeChain("CNiDeviceInfo");
}

bool CNiDeviceInfo::SetInfo(CStdStr name, CStdStr boardType, CStdStr transceiver)
{
    m_name = std::move(name);
    m_boardType = std::move(boardType);
    m_transceiver = std::move(transceiver);
    return true;
}

bool CNiDeviceInfo::AddChannelName(CStdStr name)
{
    m_channelNames.push_back(std::move(name));
    return true;
}

void CNiDeviceInfo::Assign(const CNiDeviceInfo& other)
{
    if (&other == this)
    {
        return;
    }
    m_name = other.m_name;
    m_boardType = other.m_boardType;
    m_transceiver = other.m_transceiver;
    m_number = other.m_number;
    m_channelNames = other.m_channelNames;
}

CStdStr CNiDeviceInfo::GetPortName() const
{
    return FormatNumberedPortName(m_name, m_number);
}

bool CNiDeviceInfo::CopyFrom(const CDeviceInfo* other)
{
    return IsSameClass(other);
}

bool CNiDeviceInfo::IsEqual(const CDeviceInfo* other) const
{
    return IsSameClass(other);
}

CNiCanDeviceInfo::CNiCanDeviceInfo()
{
    // The base constructor has already put its own name in the chain, so this one lands in front
    // of it.
    CNiCanDeviceInfo::AddClassToTypeChain();
}

std::unique_ptr<CDeviceInfo> CNiCanDeviceInfo::Clone() const
{
    // The new record's constructor sets up the type chain, which is why Assign does not copy it.
    return CloneAs<CNiCanDeviceInfo>();
}

void CNiCanDeviceInfo::AddClassToTypeChain()
{
    PrependToTypeChain("CNiCanDeviceInfo");
}

CNiXnetDeviceInfo::CNiXnetDeviceInfo()
{
    CNiXnetDeviceInfo::AddClassToTypeChain();
}

std::unique_ptr<CDeviceInfo> CNiXnetDeviceInfo::Clone() const
{
    return CloneAs<CNiXnetDeviceInfo>();
}

void CNiXnetDeviceInfo::AddClassToTypeChain()
{
    PrependToTypeChain("CNiXnetDeviceInfo");
}
