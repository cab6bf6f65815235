/*
 * Holds a device's CAN data as plain public numbers plus a private list of rate objects that it
 * owns. Construction and Reset lead to the same state, and assignment rebuilds the rates through
 * AddBaudRate, so two devices never share one.
 */
#include "parameters/description/EdsDevice.h"

#include "parameters/model/CanBaudrate.h"

#include <algorithm>

CEdsDevice::CEdsDevice()
{
    Reset();
}

// Defined here because the header only declares CCanBaudrate, and deleting the owned rates needs
// the complete type.
CEdsDevice::~CEdsDevice() = default;

CEdsDevice& CEdsDevice::operator=(const CEdsDevice& other)
{
    // Without this test, self-assignment would clear the list it is about to copy.
    if (&other == this)
    {
        return *this;
    }
    vendorId = other.vendorId;
    RemoveAllBaudRates();
    for (const auto& rate : other.m_baudRates)
    {
        AddBaudRate(rate->GetKilobitsPerSecond());
    }
    simpleBootUpMaster = other.simpleBootUpMaster;
    simpleBootUpSlave = other.simpleBootUpSlave;
    granularity = other.granularity;
    dynamicChannelsSupported = other.dynamicChannelsSupported;
    groupMessaging = other.groupMessaging;
    lssSupported = other.lssSupported;
    return *this;
}

void CEdsDevice::Reset()
{
    vendorId = kMakerVendorId;
    RemoveAllBaudRates();
    simpleBootUpMaster = 0;
    simpleBootUpSlave = 0;
    granularity = 0;
    dynamicChannelsSupported = 0;
    groupMessaging = 0;
    lssSupported = 0;
}

void CEdsDevice::RemoveAllBaudRates()
{
    m_baudRates.clear();
}

// Duplicates are kept: a rate added twice must be removed twice.
void CEdsDevice::AddBaudRate(int32_t kilobitsPerSecond)
{
    m_baudRates.push_back(std::make_unique<CCanBaudrate>(kilobitsPerSecond));
}

void CEdsDevice::RemoveBaudRate(int32_t kilobitsPerSecond)
{
    const auto found = std::find_if(m_baudRates.begin(), m_baudRates.end(), [&](const auto& rate) {
        return rate->GetKilobitsPerSecond() == kilobitsPerSecond;
    });
    if (found != m_baudRates.end())
    {
        m_baudRates.erase(found);
    }
}
