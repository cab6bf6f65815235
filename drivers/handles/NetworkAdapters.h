// The machine's network adapters as the socket route sees them: from getifaddrs, each adapter with
// its index, its first IPv4 address and mask, and its hardware address (the AF_PACKET entry). An
// adapter is offered when its link is Ethernet (hardware type 1, as /sys/class/net/<name>/type
// shows it) or when the machine side of the settings store admits it by name: the key
// "SOFTWARE\Zelto\Tarvex\Socket", text value "AdmittedAdapters", names separated by ";" (this is
// how the loopback adapter "lo" is offered).
#pragma once

#include "core/text/StdStr.h"

#include <array>
#include <cstdint>
#include <vector>

struct SNetworkAdapter
{
    uint32_t index = 0;
    CStdStr name;
    // Network byte order; 0 when the adapter has no IPv4 address.
    uint32_t address = 0;
    uint32_t mask = 0;
    std::array<uint8_t, 8> hardwareAddress = {};
    uint32_t hardwareAddressLength = 0;
};

constexpr const char* kSocketSettingsKey = "SOFTWARE\\Zelto\\Tarvex\\Socket";

// The offered adapters in the system's order; false when the system refused the list.
bool ListNetworkAdapters(std::vector<SNetworkAdapter>& adapters);
// The directed broadcast address of the address's subnet (network byte order).
uint32_t GetDirectedBroadcast(uint32_t address, uint32_t mask);
// Whether the other address lies in the subnet of the address and mask.
bool IsInSubnet(uint32_t other, uint32_t address, uint32_t mask);
