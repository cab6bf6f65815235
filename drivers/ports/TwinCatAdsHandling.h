// CTwinCatAdsHandling: the TwinCAT interface's list of ADS routes, by route number, shared by the
// interface object and the TwinCAT gateways. Each update adds the next route, numbered with the
// list's size and named "ETH" and that number (ETH0, ETH1, ...).
#pragma once

#include "core/text/StdStr.h"
#include "interface/DeviceInfoHandlingBase.h"

#include <cstdint>
#include <map>
#include <vector>

struct STwinCatRoute
{
    uint16_t number = 0;
    CStdStr first;
    CStdStr second;
    // The route's name.
    CStdStr name;
    CStdStr fourth;
};

class CTwinCatAdsHandling : public CDeviceInfoHandlingBase
{
public:
    // Adds the next route unless one of that number is there; true.
    bool UpdateAdapterInfos();
    // Empties the list and appends the route names in number order; true when there was one.
    bool GetPortNames(std::vector<CStdStr>* names) const;
    // The route of that number; none when there is none.
    const STwinCatRoute* FindRoute(uint16_t number) const;
    // Removes the first route, in number order, of that name (exact case).
    void RemoveRoute(const CStdStr& name);
    size_t GetRouteCount() const { return m_routes.size(); }

private:
    std::map<uint16_t, STwinCatRoute> m_routes;
};
