// CNetworkAdapterInfoHandling: the socket interface's list of network adapters (NetworkAdapters.h),
// by adapter index, shared by the interface object and the socket gateways. An adapter's name in
// the socket interface is its friendly name (on Linux its interface name); the port it offers is
// "ETH0". CNetworkAdapterInfo is one adapter's record.
#pragma once

#include "core/text/StdStr.h"
#include "interface/DeviceInfoHandlingBase.h"

#include <cstdint>
#include <map>
#include <vector>

class CNetworkAdapterInfo
{
public:
    static constexpr const char* kPortName = "ETH0";

    // Every field but the port name.
    void Assign(const CNetworkAdapterInfo& other);

    uint32_t m_index = 0;
    CStdStr m_adapterName;
    CStdStr m_description;
    CStdStr m_friendlyName;
    CStdStr m_secondDescription;
    CStdStr m_portName = kPortName;
};

class CNetworkAdapterInfoHandling : public CDeviceInfoHandlingBase
{
public:
    // Lists the adapters afresh; true when there is at least one.
    bool UpdateAdapterInfos();
    // Appends the friendly names in index order.
    bool GetAdapterNames(std::vector<CStdStr>* names) const;
    // Copies the first record of that friendly name (exact case) into the out record.
    bool FindAdapter(const CStdStr& friendlyName, CNetworkAdapterInfo* adapter) const;

private:
    std::map<uint32_t, CNetworkAdapterInfo> m_adapters;
};
