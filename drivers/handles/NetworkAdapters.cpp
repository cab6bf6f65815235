/*
 * Merges the entries of getifaddrs into one record per adapter name, then keeps the adapters that
 * are Ethernet or named in the settings. ListNetworkAdapters runs this reading through
 * CDvxScanScope and hands the result to its caller. The two functions at the end do only bitwise
 * arithmetic, so addresses and masks can stay in network byte order throughout.
 */
#include "drivers/handles/NetworkAdapters.h"

#include "core/platform/DvxScanScope.h"
#include "core/settings/SettingsKey.h"

#include <algorithm>
#include <cstring>
#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <net/if_arp.h>
#include <net/if.h>
#include <netinet/in.h>
#include <string>

namespace
{
// A missing key, a missing value or a value that is not text gives an empty list, which leaves
// only the Ethernet adapters on offer.
std::vector<CStdStr> ReadAdmittedNames()
{
    std::vector<CStdStr> names;
    const auto key = CSettingsKey::Open(ESettingsHive::LocalMachine, kSocketSettingsKey, false);
    uint32_t type = 0;
    std::string data;
    if (key == nullptr || key->ReadValue("AdmittedAdapters", type, data) != CSettingsKey::EReadResult::Found ||
        type != CSettingsKey::kTypeString)
    {
        return names;
    }
    // A NUL left in the data would become part of a name and keep it from matching.
    data.erase(std::find(data.begin(), data.end(), '\0'), data.end());
    size_t start = 0;
    // The test is <= so that the piece after the last separator is taken too. For "lo;eth5" (size
    // 7) the first pass ends at 2; the second starts at 3, finds no ";" and ends at 7; start
    // becomes 8 and the loop stops.
    while (start <= data.size())
    {
        const size_t end = std::min(data.find(';', start), data.size());
        CStdStr name(data.substr(start, end - start));
        if (!name.Trim().empty())
        {
            names.push_back(name);
        }
        start = end + 1;
    }
    return names;
}

// An adapter as getifaddrs tells of it: its link entry (AF_PACKET) gives its index and its
// hardware type, the type that /sys/class/net/<name>/type shows.
struct SListedAdapter
{
    SNetworkAdapter adapter;
    bool ethernet = false;
};

// The reference points into the vector and holds only until the next entry is added, so callers
// must not keep it across calls.
SListedAdapter& FindOrAdd(std::vector<SListedAdapter>& listed, const char* name)
{
    const auto found = std::find_if(listed.begin(), listed.end(),
                                    [name](const SListedAdapter& entry) { return entry.adapter.name == name; });
    if (found != listed.end())
    {
        return *found;
    }
    SListedAdapter& entry = listed.emplace_back();
    entry.adapter.name = name;
    return entry;
}

bool ReadNetworkAdapters(std::vector<SNetworkAdapter>& adapters)
{
    adapters.clear();
    ifaddrs* entries = nullptr;
    if (getifaddrs(&entries) != 0)
    {
        return false;
    }
    std::vector<SListedAdapter> listed;
    for (const ifaddrs* entry = entries; entry != nullptr; entry = entry->ifa_next)
    {
        // getifaddrs gives a null address for an interface entry without one, and the family is
        // read through that pointer below.
        if (entry->ifa_name == nullptr || entry->ifa_addr == nullptr)
        {
            continue;
        }
        SListedAdapter& found = FindOrAdd(listed, entry->ifa_name);
        SNetworkAdapter& adapter = found.adapter;
        // The zero test keeps the first IPv4 address; later ones of the same adapter are passed
        // over.
        if (entry->ifa_addr->sa_family == AF_INET && adapter.address == 0 && entry->ifa_netmask != nullptr)
        {
            adapter.address = reinterpret_cast<const sockaddr_in*>(entry->ifa_addr)->sin_addr.s_addr;
            adapter.mask = reinterpret_cast<const sockaddr_in*>(entry->ifa_netmask)->sin_addr.s_addr;
        }
        else if (entry->ifa_addr->sa_family == AF_PACKET)
        {
            const auto* link = reinterpret_cast<const sockaddr_ll*>(entry->ifa_addr);
            // The reported length is capped at the 8 bytes of the array, so the copy cannot run
            // past it.
            adapter.hardwareAddressLength = std::min<uint32_t>(link->sll_halen, adapter.hardwareAddress.size());
            std::memcpy(adapter.hardwareAddress.data(), link->sll_addr, adapter.hardwareAddressLength);
            adapter.index = static_cast<uint32_t>(link->sll_ifindex);
            found.ethernet = link->sll_hatype == ARPHRD_ETHER;
        }
    }
    freeifaddrs(entries);
    const std::vector<CStdStr> admitted = ReadAdmittedNames();
    for (SListedAdapter& entry : listed)
    {
        if (entry.ethernet ||
            std::find(admitted.begin(), admitted.end(), entry.adapter.name) != admitted.end())
        {
            // An admitted adapter without a link entry still has index 0, which is no valid
            // interface index, so the system is asked by name. If that fails too, the index stays
            // 0.
            if (entry.adapter.index == 0)
            {
                entry.adapter.index = if_nametoindex(entry.adapter.name.c_str());
            }
            adapters.push_back(std::move(entry.adapter));
        }
    }
    return true;
}

// A listing's answer and adapters.
struct SAdapterListing
{
    // Tells a refused list from a successful one without adapters, since the vector is empty in
    // both cases.
    bool listed = false;
    std::vector<SNetworkAdapter> adapters;
};
}

bool ListNetworkAdapters(std::vector<SNetworkAdapter>& adapters)
{
    // The socket interface of every protocol stack lists them: once in a scan scope.
    SAdapterListing listing = CDvxScanScope::Scan<SAdapterListing>(
        "network adapters",
        [] {
            SAdapterListing made;
            made.listed = ReadNetworkAdapters(made.adapters);
            return made;
        },
        [](const SAdapterListing& kept) { return kept; });
    adapters = std::move(listing.adapters);
    return listing.listed;
}

uint32_t GetDirectedBroadcast(uint32_t address, uint32_t mask)
{
    // With last bytes 20 and mask 240, the subnet part is 16 and the inverted mask 15, giving 31.
    return (address & mask) | ~mask;
}

bool IsInSubnet(uint32_t other, uint32_t address, uint32_t mask)
{
    return (other & mask) == (address & mask);
}
