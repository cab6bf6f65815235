/*
 * Keeps the supported bit rates as a list in which one rate may stand several times, since adding
 * does not look for an existing entry and removing takes out a single one. A rate counts as
 * supported until its last entry is gone.
 */
#include "exportimport/formats/DeviceInfo.h"

#include <algorithm>

namespace FileSection
{
CDeviceInfo::CDeviceInfo() = default;

CDeviceInfo::~CDeviceInfo() = default;

void CDeviceInfo::SetVendorName(CStdStr name)
{
    VendorName = std::move(name);
}

void CDeviceInfo::SetProductName(CStdStr name)
{
    ProductName = std::move(name);
}

void CDeviceInfo::SetOrderCode(CStdStr code)
{
    OrderCode = std::move(code);
}

void CDeviceInfo::SetBaudrate(int32_t kilobitsPerSecond, bool supported)
{
    if (supported)
    {
        m_baudrates.push_back(std::make_unique<CCanBaudrate>(kilobitsPerSecond));
        return;
    }
    const auto first = std::find_if(m_baudrates.begin(), m_baudrates.end(), [&](const auto& rate) {
        return rate->GetKilobitsPerSecond() == kilobitsPerSecond;
    });
    // With 500 added twice, one removal leaves the second entry, and IsBaudrateSupported(500)
    // still answers true.
    if (first != m_baudrates.end())
    {
        m_baudrates.erase(first);
    }
}

void CDeviceInfo::ClearBaudrates()
{
    m_baudrates.clear();
}

bool CDeviceInfo::IsBaudrateSupported(int32_t kilobitsPerSecond) const
{
    return std::any_of(m_baudrates.begin(), m_baudrates.end(),
                       [&](const auto& rate) { return rate->GetKilobitsPerSecond() == kilobitsPerSecond; });
}
}
