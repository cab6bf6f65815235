// The host's object access (the KMX commands GetObject and SetObject) as every family's handlers run
// it: the command's inputs and returns and the bounds on the buffers, around the family's own read or
// write of the object.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

class CCommandRoot;
class CErrorInfo;
class CGateway;

class CObjectAccessRoad
{
public:
    // The family's read of the object into the whole buffer (the count of bytes the device sent out).
    using Read = std::function<int(uint16_t index, uint8_t subIndex, std::vector<uint8_t>& buffer,
                                   uint32_t* bytesRead, CErrorInfo* errorInfo)>;
    // The family's write of the data (the count of bytes the device took out).
    using Write = std::function<int(uint16_t index, uint8_t subIndex, const uint8_t* data, uint32_t length,
                                    uint32_t* bytesWritten, CErrorInfo* errorInfo)>;

    // The first read buffer, and the factor it grows by while the device fills it.
    static constexpr uint32_t kFirstReadCapacity = 64 * 1024;
    static constexpr uint32_t kReadGrowth = 8;
    // The longest write a host may ask for.
    static constexpr uint32_t kMaxWriteLength = 16 * 1024 * 1024;

    // GetObject (index, subindex, count -> data, bytes read). The count is only an upper bound: the
    // buffer starts at the first capacity and grows only while the device fills it.
    static int GetObject(const CGateway& gateway, CCommandRoot& command, const Read& read);
    // The Read of a family base whose ReadObject takes the device's address first (the DCS route,
    // a node), then index, subindex, buffer, length, out count and error info.
    template <class TGateway, class... TAddress>
    static Read ReadObjectOf(TGateway& gateway, TAddress... address)
    {
        return [&gateway, address...](uint16_t index, uint8_t subIndex, std::vector<uint8_t>& buffer,
                                      uint32_t* bytesRead, CErrorInfo* errorInfo) {
            return gateway.ReadObject(address..., index, subIndex, buffer.data(), static_cast<uint32_t>(buffer.size()),
                                      bytesRead, errorInfo);
        };
    }

    // SetObject (index, subindex, data, count -> bytes written). A count of 0 or above the longest
    // write fails with 0x1000000C before any copy; a shorter data parameter leaves zeros.
    static int SetObject(const CGateway& gateway, CCommandRoot& command, const Write& write);
};
