/*
 * Keeps a list of the network adapters that have an IPv4 address, stored under their index.
 * UpdateAdapterInfos rebuilds it from the system's adapters; the other two methods read only the
 * stored list, so an update has to come first.
 */
#include "drivers/ports/NetworkAdapterInfoHandling.h"

#include "drivers/handles/NetworkAdapters.h"

void CNetworkAdapterInfo::Assign(const CNetworkAdapterInfo& other)
{
    m_index = other.m_index;
    m_adapterName = other.m_adapterName;
    m_description = other.m_description;
    m_friendlyName = other.m_friendlyName;
    m_secondDescription = other.m_secondDescription;
}

bool CNetworkAdapterInfoHandling::UpdateAdapterInfos()
{
    // Emptied before the listing, so a failed one leaves no outdated adapters behind.
    m_adapters.clear();
    std::vector<SNetworkAdapter> adapters;
    if (!ListNetworkAdapters(adapters))
    {
        return false;
    }
    for (const SNetworkAdapter& adapter : adapters)
    {
        // Only adapters with an IPv4 address carry frames.
        if (adapter.address == 0)
        {
            continue;
        }
        CNetworkAdapterInfo record;
        record.m_index = adapter.index;
        // All four texts take the same name, so FindAdapter's friendly name is the adapter's name.
        record.m_adapterName = adapter.name;
        record.m_description = adapter.name;
        record.m_friendlyName = adapter.name;
        record.m_secondDescription = adapter.name;
        m_adapters.emplace(adapter.index, record);
    }
    return !m_adapters.empty();
}

bool CNetworkAdapterInfoHandling::GetAdapterNames(std::vector<CStdStr>* names) const
{
    if (names == nullptr)
    {
        return false;
    }
    for (const auto& [index, record] : m_adapters)
    {
        // Appends, so names already in the caller's vector stay.
        names->push_back(record.m_friendlyName);
    }
    return true;
}

bool CNetworkAdapterInfoHandling::FindAdapter(const CStdStr& friendlyName, CNetworkAdapterInfo* adapter) const
{
    for (const auto& [index, record] : m_adapters)
    {
        if (record.m_friendlyName == friendlyName)
        {
            // A null adapter turns the call into a plain test for the name.
            if (adapter != nullptr)
            {
                adapter->Assign(record);
            }
            return true;
        }
    }
    return false;
}
