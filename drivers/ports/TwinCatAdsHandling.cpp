/*
 * Keeps the ADS routes in a map ordered by number, which gives the order of the port names and of
 * the search by name. Gateways look routes up by number, while removal goes by name.
 */
#include "drivers/ports/TwinCatAdsHandling.h"

#include <algorithm>

bool CTwinCatAdsHandling::UpdateAdapterInfos()
{
    const auto number = static_cast<uint16_t>(m_routes.size());
    if (m_routes.count(number) == 0)
    {
        STwinCatRoute route;
        route.number = number;
        route.name.Format("%s%i", "ETH", static_cast<int>(number));
        m_routes.emplace(number, route);
    }
    return true;
}

bool CTwinCatAdsHandling::GetPortNames(std::vector<CStdStr>* names) const
{
    if (names == nullptr)
    {
        return false;
    }
    names->clear();
    for (const auto& [number, route] : m_routes)
    {
        names->push_back(route.name);
    }
    return !names->empty();
}

const STwinCatRoute* CTwinCatAdsHandling::FindRoute(uint16_t number) const
{
    const auto found = m_routes.find(number);
    // The pointer leads into the map and stays valid until that route is erased.
    return found == m_routes.end() ? nullptr : &found->second;
}

void CTwinCatAdsHandling::RemoveRoute(const CStdStr& name)
{
    // The name is not the map's key, so the values are scanned.
    const auto found = std::find_if(m_routes.begin(), m_routes.end(),
                                    [&name](const auto& entry) { return entry.second.name == name; });
    if (found != m_routes.end())
    {
        m_routes.erase(found);
    }
}
